# Low-level wrappers of the core's ten grid drivers.
#
# Every driver takes, in this order: coords (n_ind x 2 matrix of map
# coordinates, x then y), data (n_ind x n_var observations, or n_ind x n_col
# allele codes with two columns per locus), the driver's own arguments (trait,
# locus, allele, n_alleles, dist), grid_x (n_x values), grid_y (n_y values) and
# bandwidth; then mask (n_x x n_y, a cell is evaluated only where it holds
# exactly 1 or TRUE; NULL evaluates every cell), raw, minus_one_as_missing,
# min_support and threads.
#
# Without raw the grid is mapped by the analysis library, whose cells run the
# core's per-cell code (the same bits) and get a status: list(magnitude,
# angle, status) of n_x x n_y matrices, NA wherever status != 0. A dominant
# single-locus driver returns list(present = <that list>, absent = <that list>).
# With raw = TRUE the core's driver itself is called and its surfaces come back
# as it wrote them.

.zn_grid <- function(kind, coords, data, grid_x, grid_y, bandwidth, mask, extra) {
  coords <- .zn_matrix("coords", coords, ncol = 2L)
  n_ind <- nrow(coords)
  if (n_ind < 1L) .zn_fail("coords", "needs at least one individual")
  .zn_fits("coords", 3, n_ind)
  data <- .zn_numeric("data", data)
  if (is.null(dim(data))) data <- matrix(data, ncol = 1L)
  data <- .zn_matrix("data", data, nrow = n_ind)
  min_columns <- if (kind == "codominant") 2L else 1L
  if (ncol(data) < min_columns) .zn_fail("data", sprintf("needs at least %d column(s)", min_columns))
  .zn_fits("data", n_ind, ncol(data))
  grid_x <- .zn_vector("grid_x", grid_x)
  grid_y <- .zn_vector("grid_y", grid_y)
  .zn_fits("grid_y", length(grid_x), length(grid_y))
  if (!is.null(mask)) {
    mask <- .zn_matrix("mask", mask, nrow = length(grid_x), ncol = length(grid_y), logical_ok = TRUE)
    storage.mode(mask) <- "double"
  }
  list(kind = kind, coords = coords, data = data, n_ind = n_ind, n_col = ncol(data),
       grid_x = grid_x, grid_y = grid_y, n_x = length(grid_x), n_y = length(grid_y),
       bandwidth = .zn_bandwidth(bandwidth), mask = mask, dist = NULL, n_alleles = NULL,
       check_codes = FALSE, minus_one_as_missing = isTRUE(extra$minus_one_as_missing),
       thresholds = .zn_thresholds(extra$min_support), threads = .zn_threads(extra$threads),
       names = c(n_col = "data", n_ind = "coords"))
}

.zn_dist <- function(g, dist) {
  dist <- .zn_numeric("dist", dist)
  .zn_fits("dist", g$n_ind, g$n_x, g$n_y)
  d <- dim(dist)
  if (!(identical(as.integer(d), as.integer(c(g$n_ind, g$n_x, g$n_y))) ||
        identical(as.integer(d), as.integer(c(g$n_ind, g$n_x * g$n_y))))) {
    .zn_fail("dist", sprintf("must be an array of dim c(%d, %d, %d) or a %d x %d matrix",
                             g$n_ind, g$n_x, g$n_y, g$n_ind, g$n_x * g$n_y))
  }
  if (!all(is.finite(dist))) .zn_fail("dist", "every value must be finite")
  g$dist <- as.double(dist)
  g
}

# Allele counts per locus; every non-missing code is checked against its
# locus's range after the library's own checks.
.zn_alleles <- function(g, n_alleles) {
  n_loci <- g$n_col %/% 2L
  if (!is.numeric(n_alleles) || length(n_alleles) != n_loci || anyNA(n_alleles) ||
      any(n_alleles != round(n_alleles)) || any(n_alleles < 0) || any(n_alleles > .zn_int_max)) {
    .zn_fail("n_alleles", sprintf("must hold %d whole numbers of 0 or more, one per locus", n_loci))
  }
  g$n_alleles <- as.integer(n_alleles)
  g$check_codes <- TRUE
  g
}

.zn_codes_in_range <- function(g) {
  first <- 1
  for (l in seq_along(g$n_alleles)) {
    codes <- g$data[, 2L * l - 1:0]
    codes <- codes[!is.na(codes) & codes != 0]
    if (length(codes) && !all(codes == round(codes) & codes >= first & codes < first + g$n_alleles[l])) {
      .zn_fail("data", sprintf("locus %d holds codes outside %g..%g", l, first, first + g$n_alleles[l] - 1))
    }
    first <- first + g$n_alleles[l]
  }
}

.zn_grid_samples <- function(g) {
  .zn_samples(g$kind, g$coords, g$data, g$n_alleles, g$minus_one_as_missing)
}

# Runs zna_map; `selection` is c(analysis, variable, allele).
.zn_map <- function(g, samples, selection = c(0L, 0L, 0L), dominant = FALSE, support = FALSE) {
  out <- .Call(zn_map, samples, g$grid_x, g$grid_y, g$mask, as.integer(selection), g$bandwidth,
               g$dist, g$thresholds, g$threads, c(dominant, support))
  if (!is.null(out$argument)) .zn_library_error(out, g$names)
  .zn_na_without_value(out)
}

# R's NA, not the library's NaN, wherever a cell has no value (status != 0).
.zn_na_without_value <- function(out) {
  none <- out$status != 0L
  for (name in setdiff(names(out), "status")) {
    if (is.matrix(out[[name]]) && is.double(out[[name]]) && identical(dim(out[[name]]), dim(none))) {
      out[[name]][none] <- NA_real_
    }
  }
  out
}

.zn_check_grid <- function(g, samples) {
  .zn_check(samples, g$names)
  if (g$check_codes) .zn_codes_in_range(g)
}

# The data as the core reads them: NA becomes its missing code.
.zn_core_data <- function(g, missing) {
  d <- as.double(g$data)
  d[is.na(d)] <- missing
  d
}

.zn_full_mask <- function(g) if (is.null(g$mask)) rep(1, g$n_x * g$n_y) else as.double(g$mask)

.zn_cells <- function(g) double(g$n_x * g$n_y)

.zn_c <- function(name, ...) .C(name, ..., NAOK = TRUE, PACKAGE = "zonaris")

.zn_raw_pair <- function(g, out, names = c("magnitude", "angle")) {
  lapply(stats::setNames(out[names], names), function(s) matrix(s, g$n_x, g$n_y))
}

.zn_systemic_driver <- function(name, kind, missing, coords, data, n_alleles, dist, grid_x, grid_y,
                                bandwidth, mask, raw, extra) {
  g <- .zn_grid(kind, coords, data, grid_x, grid_y, bandwidth, mask, extra)
  if (kind == "codominant") g <- .zn_alleles(g, n_alleles)
  if (!is.null(dist)) g <- .zn_dist(g, dist)
  samples <- .zn_grid_samples(g)
  .zn_check_grid(g, samples)
  if (!raw) return(.zn_map(g, samples)[c("magnitude", "angle", "status")])
  head <- list(.zn_core_data(g, missing), as.double(g$coords), g$n_ind, g$n_col)
  if (!is.null(dist)) head <- c(list(g$dist), head)
  if (kind == "codominant") head <- c(head, list(g$n_alleles))
  out <- do.call(.zn_c, c(list(name), head,
                          list(g$grid_x, g$n_x, g$grid_y, g$n_y, .zn_full_mask(g), g$bandwidth,
                               magnitude = .zn_cells(g), angle = .zn_cells(g))))
  .zn_raw_pair(g, out)
}

.zn_variable_driver <- function(name, kind, missing, coords, data, variable, allele, dist, grid_x,
                                grid_y, bandwidth, mask, raw, extra) {
  g <- .zn_grid(kind, coords, data, grid_x, grid_y, bandwidth, mask, extra)
  label <- if (kind == "quantitative") "trait" else "locus"
  g$names[["variable"]] <- label
  number <- .zn_integer(label, variable, 1L)
  code <- if (kind == "codominant") .zn_integer("allele", allele, 1L) else 0L
  # One allele's count needs no allele counts; zeros stand for them.
  if (kind == "codominant") g$n_alleles <- integer(g$n_col %/% 2L)
  if (!is.null(dist)) g <- .zn_dist(g, dist)
  samples <- .zn_grid_samples(g)
  selection <- c(1L, number, code)
  dominant <- kind == "dominant"
  if (!raw) {
    out <- .zn_map(g, samples, selection, dominant = dominant)
    if (!dominant) return(out[c("magnitude", "angle", "status")])
    return(list(present = out[c("magnitude", "angle", "status")],
                absent = list(magnitude = out$magnitude_absent, angle = out$angle_absent,
                              status = out$status)))
  }
  .zn_check(samples, g$names, selection)
  outputs <- if (dominant) {
    list(magnitude_1 = .zn_cells(g), angle_1 = .zn_cells(g), magnitude_0 = .zn_cells(g),
         angle_0 = .zn_cells(g))
  } else {
    list(magnitude = .zn_cells(g), angle = .zn_cells(g))
  }
  head <- c(list(as.double(g$coords)), if (!is.null(dist)) list(g$dist),
            list(.zn_core_data(g, missing), g$bandwidth),
            if (kind == "codominant") list(code), list(number))
  out <- do.call(.zn_c, c(list(name), outputs, head,
                          list(g$grid_x, g$grid_y, g$n_x, g$n_y, g$n_ind, .zn_full_mask(g))))
  .zn_raw_pair(g, out, names(outputs))
}

.zn_extra <- function(minus_one_as_missing = FALSE, min_support = NULL, threads = 0L) {
  list(minus_one_as_missing = minus_one_as_missing, min_support = min_support, threads = threads)
}


zonaris_wombling_quantit <- function(coords, data, grid_x, grid_y, bandwidth, mask = NULL, raw = FALSE,
                                     minus_one_as_missing = FALSE, min_support = NULL, threads = 0L) {
  .zn_systemic_driver("wombling_quantit", "quantitative", -1, coords, data, NULL, NULL, grid_x, grid_y,
                      bandwidth, mask, raw, .zn_extra(minus_one_as_missing, min_support, threads))
}

zonaris_wombling_aflp <- function(coords, data, grid_x, grid_y, bandwidth, mask = NULL, raw = FALSE,
                                  minus_one_as_missing = FALSE, min_support = NULL, threads = 0L) {
  .zn_systemic_driver("wombling_aflp", "dominant", -1, coords, data, NULL, NULL, grid_x, grid_y,
                      bandwidth, mask, raw, .zn_extra(minus_one_as_missing, min_support, threads))
}

zonaris_wombling_codo <- function(coords, data, n_alleles, grid_x, grid_y, bandwidth, mask = NULL,
                                  raw = FALSE, min_support = NULL, threads = 0L) {
  .zn_systemic_driver("wombling_codo", "codominant", 0, coords, data, n_alleles, NULL, grid_x, grid_y,
                      bandwidth, mask, raw, .zn_extra(FALSE, min_support, threads))
}

zonaris_wombling_aflp_rg <- function(coords, data, dist, grid_x, grid_y, bandwidth, mask = NULL,
                                     raw = FALSE, minus_one_as_missing = FALSE, min_support = NULL,
                                     threads = 0L) {
  .zn_systemic_driver("wombling_aflp_rg", "dominant", -1, coords, data, NULL, dist, grid_x, grid_y,
                      bandwidth, mask, raw, .zn_extra(minus_one_as_missing, min_support, threads))
}

zonaris_wombling_codo_rg <- function(coords, data, n_alleles, dist, grid_x, grid_y, bandwidth,
                                     mask = NULL, raw = FALSE, min_support = NULL, threads = 0L) {
  .zn_systemic_driver("wombling_codo_rg", "codominant", 0, coords, data, n_alleles, dist, grid_x,
                      grid_y, bandwidth, mask, raw, .zn_extra(FALSE, min_support, threads))
}

zonaris_systemic_allelic_quantit <- function(coords, data, trait, grid_x, grid_y, bandwidth,
                                             mask = NULL, raw = FALSE, minus_one_as_missing = FALSE,
                                             min_support = NULL, threads = 0L) {
  .zn_variable_driver("systemic_allelic_quantit", "quantitative", -1, coords, data, trait, 0L, NULL,
                      grid_x, grid_y, bandwidth, mask, raw,
                      .zn_extra(minus_one_as_missing, min_support, threads))
}

zonaris_systemic_allelic_codom <- function(coords, data, locus, allele, grid_x, grid_y, bandwidth,
                                           mask = NULL, raw = FALSE, min_support = NULL, threads = 0L) {
  .zn_variable_driver("systemic_allelic_codom", "codominant", 0, coords, data, locus, allele, NULL,
                      grid_x, grid_y, bandwidth, mask, raw, .zn_extra(FALSE, min_support, threads))
}

zonaris_systemic_allelic_codom_rg <- function(coords, data, locus, allele, dist, grid_x, grid_y,
                                              bandwidth, mask = NULL, raw = FALSE, min_support = NULL,
                                              threads = 0L) {
  .zn_variable_driver("systemic_allelic_codom_rg", "codominant", 0, coords, data, locus, allele, dist,
                      grid_x, grid_y, bandwidth, mask, raw, .zn_extra(FALSE, min_support, threads))
}

zonaris_systemic_allelic_dom <- function(coords, data, locus, grid_x, grid_y, bandwidth, mask = NULL,
                                         raw = FALSE, minus_one_as_missing = FALSE, min_support = NULL,
                                         threads = 0L) {
  .zn_variable_driver("systemic_allelic_dom", "dominant", -1, coords, data, locus, 0L, NULL, grid_x,
                      grid_y, bandwidth, mask, raw, .zn_extra(minus_one_as_missing, min_support, threads))
}

zonaris_systemic_allelic_dom_rg <- function(coords, data, locus, dist, grid_x, grid_y, bandwidth,
                                            mask = NULL, raw = FALSE, minus_one_as_missing = FALSE,
                                            min_support = NULL, threads = 0L) {
  .zn_variable_driver("systemic_allelic_dom_rg", "dominant", -1, coords, data, locus, 0L, dist, grid_x,
                      grid_y, bandwidth, mask, raw, .zn_extra(minus_one_as_missing, min_support, threads))
}
