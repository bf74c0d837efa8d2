# boundaries(): the boundary objects of a permutation test as a table.

boundaries <- function(result) {
  if (!inherits(result, "zonaris_wombling") || is.null(result$permutation)) {
    .zn_fail("result", "expected the result of permutation_test()")
  }
  b <- result$permutation$boundaries
  table <- as.data.frame(b$objects)
  for (column in c("id", "cells", "cells_p_fwer", "cells_q")) table[[column]] <- as.integer(table[[column]])
  # The leading loci or traits by name (the library gives their indices).
  for (column in paste0("variable_", 1:5)) table[[column]] <- b$variables[table[[column]]]
  if (!requireNamespace("sf", quietly = TRUE)) return(table)
  # Each object's cells, each reaching half way to its neighbours, merged.
  edges <- function(p) {
    if (length(p) == 1L) return(c(p - 0.5, p + 0.5))
    middle <- (p[-1L] + p[-length(p)]) / 2
    c(p[1L] - (middle[1L] - p[1L]), middle, p[length(p)] + (p[length(p)] - middle[length(middle)]))
  }
  xs <- edges(result$grid_x)
  ys <- edges(result$grid_y)
  shapes <- lapply(table$id, function(id) {
    cells <- which(b$object_of_cell == id, arr.ind = TRUE)
    squares <- lapply(seq_len(nrow(cells)), function(k) {
      i <- cells[k, 1L]
      j <- cells[k, 2L]
      sf::st_polygon(list(cbind(xs[c(i, i + 1L, i + 1L, i, i)], ys[c(j, j, j + 1L, j + 1L, j)])))
    })
    sf::st_union(sf::st_sfc(squares))[[1L]]
  })
  crs <- if (is.null(result$crs)) sf::NA_crs_ else result$crs
  sf::st_sf(table, geometry = sf::st_sfc(shapes, crs = crs))
}

# The objects as the command line's summary lists them (without the crest
# line, which only zonaris-map traces).
.zn_boundary_lines <- function(b, permutations, listed = 10L) {
  o <- b$objects
  lines <- sprintf("  boundary objects (touching cells with z >= %s): %d, %d of a single cell",
                   format(b$cluster_z), nrow(o), as.integer(b$singletons))
  for (k in seq_len(min(nrow(o), listed))) {
    floor <- o[k, "p"] <= 1 / (permutations + 1)
    lines <- c(lines, sprintf("    %d: %d cells, largest z %s, p %s%s", as.integer(o[k, "id"]),
                              as.integer(o[k, "cells"]), format(o[k, "max_z"], digits = 4),
                              if (floor) "<= " else "", format(o[k, "p"], digits = 4)))
  }
  if (nrow(o) > listed) lines <- c(lines, sprintf("    and %d smaller (boundaries())", nrow(o) - listed))
  lines
}
