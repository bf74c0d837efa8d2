# The grid rules' shared cases (tests/fixtures/grid/cases.tsv), through the
# package's own functions: the same grids, masks, layer names and refusals as
# the library's C++ test and Python.

grid_fields <- function(text) {
  if (text == "-") return(list())
  items <- strsplit(strsplit(text, ";", fixed = TRUE)[[1L]], "=", fixed = TRUE)
  stats::setNames(lapply(items, function(i) if (length(i) > 1L) i[[2L]] else ""),
                  vapply(items, `[[`, "", 1L))
}

grid_numbers <- function(text) {
  if (is.null(text) || !nzchar(text)) return(double())
  zonaris_internal(".zn_read_numbers")(strsplit(text, ",", fixed = TRUE)[[1L]])
}

grid_coords <- function(text) {
  if (text == "-") return(matrix(double(), 0L, 2L))
  pairs <- strsplit(strsplit(text, "|", fixed = TRUE)[[1L]], " ", fixed = TRUE)
  matrix(grid_numbers(paste(unlist(pairs), collapse = ",")), ncol = 2L, byrow = TRUE)
}

mask_text <- function(m) paste0("mask=", paste(as.character(as.vector(m)), collapse = ","))

run_grid_case <- function(rule, coords, args) {
  xy <- grid_coords(coords)
  gx <- grid_numbers(args$grid_x)
  gy <- grid_numbers(args$grid_y)
  switch(rule,
    grid = {
      spacing <- lapply(args[intersect(names(args), c("cells", "step", "margin"))], grid_numbers)
      do.call(zonaris_grid, c(list(xy), spacing))
    },
    check = {
      mask <- if (is.null(args$mask)) NULL else matrix(grid_numbers(args$mask), length(gx), length(gy))
      zonaris_internal(".zn_refuse_grid")(gx, gy, mask)
      "ok"
    },
    corners = {
      h <- zonaris_convex_hull(xy)
      paste0("corners=", paste(as.character(h[, 1L]), as.character(h[, 2L]), collapse = "|"))
    },
    hull = mask_text(zonaris_hull_mask(xy, gx, gy)),
    near = mask_text(zonaris_near_mask(xy, gx, gy, grid_numbers(args$distance))),
    mask = {
      # The choice as a host's mask over a small scene: none, the hull, or near:D.
      scene <- rbind(c(0, 0), c(1, 0), c(0, 1))
      m <- zonaris_internal(".zn_make_mask")(args$choice, scene, c(0, 10), 0)
      if (all(m == 1)) return("rule=none")
      if (!startsWith(args$choice, "near")) {
        expect_identical(m, zonaris_hull_mask(scene, c(0, 10), 0))
        return("rule=hull")
      }
      d <- grid_numbers(substring(args$choice, 6L))
      expect_identical(m, zonaris_near_mask(scene, c(0, 10), 0, d))
      paste0("rule=near;distance=", as.character(d))
    },
    layer = paste0("name=", zonaris_internal(".zn_layer_name")(
      as.integer(args$layer), if (is.null(args$variable)) "" else args$variable,
      if (is.null(args$allele)) "" else args$allele)),
    support = {
      values <- vapply(args, grid_numbers, 0)
      t <- zonaris_internal(".zn_thresholds")(if (length(values)) values else NULL)
      paste0("thresholds=", paste(as.character(t), collapse = ","))
    },
    stop("unknown rule ", rule))
}

test_that("every host follows the shared grid rule cases", {
  path <- source_file("tests", "fixtures", "grid", "cases.tsv")
  lines <- readLines(path, encoding = "UTF-8")[-1L]
  for (line in lines) {
    f <- strsplit(line, "\t", fixed = TRUE)[[1L]]
    name <- f[[1L]]
    rule <- f[[2L]]
    args <- grid_fields(f[[4L]])
    expected <- f[[5L]]
    if (startsWith(expected, "refused ")) {
      check_error(run_grid_case(rule, f[[3L]], args), strsplit(expected, " ")[[1L]][[2L]], name)
    } else if (rule == "mask" && expected == "rule=other") {
      check_error(run_grid_case(rule, f[[3L]], args), "mask", name)
    } else if (rule == "grid") {
      g <- run_grid_case(rule, f[[3L]], args)
      if (startsWith(expected, "size=")) {
        expect_identical(sprintf("size=%dx%d", length(g$x), length(g$y)), expected, label = name)
      } else {
        want <- grid_fields(expected)
        expect_identical(g$x, grid_numbers(want$x), label = name)
        expect_identical(g$y, grid_numbers(want$y), label = name)
      }
    } else {
      expect_identical(run_grid_case(rule, f[[3L]], args), expected, label = name)
    }
  }
})
