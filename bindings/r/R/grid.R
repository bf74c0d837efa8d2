# Grids and masks by the analysis library's grid rules, the ones zonaris-map
# follows, so that both share their cells bit for bit.

.zn_coords <- function(coords) {
  if (inherits(coords, "zonaris_samples")) coords <- coords$coords
  xy <- .zn_matrix("coords", coords, ncol = 2L, finite = TRUE)
  storage.mode(xy) <- "double"
  xy
}

# A grid rule's value, or its refusal as an R error naming the argument.
.zn_rule <- function(out) {
  if (is.list(out) && identical(names(out), c("status", "argument", "message"))) .zn_library_error(out)
  out
}

.zn_real <- function(arg, x) {
  if (!is.numeric(x) || length(x) != 1L) .zn_fail(arg, "must be one number")
  as.double(x)
}

zonaris_grid <- function(coords, cells = NULL, step = NULL, margin = NULL) {
  xy <- .zn_coords(coords)
  given <- c(cells = 1, step = 2, margin = 4)
  spacing <- c(0, 0, 0, 0)
  for (arg in names(given)) {
    value <- get(arg)
    if (!is.null(value)) {
      spacing[1L] <- spacing[1L] + given[[arg]]
      spacing[match(arg, names(given)) + 1L] <- .zn_real(arg, value)
    }
  }
  .zn_rule(.Call(zn_default_grid, xy, spacing))
}

zonaris_convex_hull <- function(coords) {
  corners <- .zn_rule(.Call(zn_convex_hull, .zn_coords(coords)))
  matrix(corners, ncol = 2L, byrow = TRUE)
}

.zn_rule_mask <- function(rule, coords, grid_x, grid_y, distance = 0) {
  .zn_rule(.Call(zn_rule_mask, rule, .zn_coords(coords), .zn_vector("grid_x", grid_x),
                 .zn_vector("grid_y", grid_y), distance))
}

zonaris_hull_mask <- function(coords, grid_x, grid_y) {
  tryCatch(.zn_rule_mask(2L, coords, grid_x, grid_y), error = function(e) {
    message <- conditionMessage(e)
    if (startsWith(message, "coords: ")) message <- paste0(message, "; use mask = \"near:D\" or \"none\"")
    stop(message, call. = FALSE)
  })
}

zonaris_near_mask <- function(coords, grid_x, grid_y, distance) {
  .zn_rule_mask(3L, coords, grid_x, grid_y, .zn_real("distance", distance))
}

.zn_refuse_grid <- function(grid_x, grid_y, mask = NULL) {
  .zn_rule(.Call(zn_check_grid, .zn_vector("grid_x", grid_x), .zn_vector("grid_y", grid_y), mask))
}

.zn_make_mask <- function(mask, coords, grid_x, grid_y) {
  .zn_refuse_grid(grid_x, grid_y)
  if (is.character(mask)) {
    if (length(mask) != 1L || is.na(mask)) .zn_fail("mask", "must be one of \"hull\", \"none\", \"near:D\" or a matrix")
    parsed <- tryCatch(.zn_rule(.Call(zn_parse_mask, mask)), error = function(e) {
      .zn_fail("mask", sprintf("'%s': %s", mask, sub("^mask: ", "", conditionMessage(e))))
    })
    m <- switch(as.character(parsed[1L]),
      "1" = matrix(1, length(grid_x), length(grid_y)),
      "2" = zonaris_hull_mask(coords, grid_x, grid_y),
      "3" = zonaris_near_mask(coords, grid_x, grid_y, parsed[2L]),
      .zn_fail("mask", sprintf("'%s' is neither none, hull, near:D nor a matrix", mask)))
  } else {
    m <- .zn_matrix("mask", mask, nrow = length(grid_x), ncol = length(grid_y), logical_ok = TRUE) + 0
  }
  storage.mode(m) <- "double"
  .zn_refuse_grid(grid_x, grid_y, m)
  m
}

# The name of a layer, as zonaris-map names its files (0 systemic, 1 trait,
# 2 allele, 3 band present, 4 band absent).
.zn_layer_name <- function(layer, variable = "", allele = "") {
  .zn_rule(.Call(zn_layer_name, as.integer(layer), enc2utf8(as.character(variable)),
                 enc2utf8(as.character(allele))))
}
