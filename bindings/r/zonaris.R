# zonaris for R: wombling surfaces from the zonaris shared library through
# dyn.load and .C.
#
#   source("bindings/r/zonaris.R")
#   zonaris_load()                  # or zonaris_load("/path/to/zonaris.so")
#   s <- zonaris_wombling_quantit(coords, traits, grid_x, grid_y, bandwidth = 2)
#   image(grid_x, grid_y, s$magnitude)
#
# Every driver takes, in this order: coords (n_ind x 2 matrix of map
# coordinates, x then y), data (n_ind x n_var observations, or n_ind x n_col
# allele codes with two columns per locus), the driver's own arguments (trait,
# locus, allele, n_alleles, dist), grid_x (n_x values), grid_y (n_y values) and
# bandwidth (kernel scale in coordinate units, or in the units of dist); then
# mask (n_x x n_y, a cell is evaluated only where it holds exactly 1 or TRUE;
# NULL evaluates every cell) and raw.
#
# Result: list(magnitude, angle, status) of n_x x n_y matrices, element [i, j]
# for the point (grid_x[i], grid_y[j]) as image() expects. magnitude and angle
# (radians) are NA wherever no value was computed; status is 0 where the values
# hold, ZONARIS_OUTSIDE_MASK (1) outside the mask and the library's negative
# result code where a cell failed (-1 to -6 for the stage of a systemic driver,
# -1 for a single-variable one). A dominant single-locus driver returns
# list(present = <that list>, absent = <that list>). With raw = TRUE the
# surfaces come back exactly as the library wrote them into zero-filled
# matrices.
#
# NA in data is passed as the library's missing code: -1 for traits and
# dominant scores, 0 for allele codes. Every argument is checked before .C is
# called, with an error that starts with the argument's name.

ZONARIS_OUTSIDE_MASK <- 1L

.zonaris <- new.env(parent = emptyenv())
.zonaris$home <- local({
  # The source tree that holds this file, when it is being source()d.
  file <- tryCatch(sys.frame(1)$ofile, error = function(e) NULL)
  if (is.null(file)) getwd() else normalizePath(file.path(dirname(file), "..", ".."))
})

zonaris_default_path <- function() {
  override <- Sys.getenv("ZONARIS_LIBRARY")
  if (nzchar(override)) return(override)
  file.path(.zonaris$home, "build", "src", "zonaris.so")
}

zonaris_load <- function(path = NULL) {
  if (is.null(path)) path <- zonaris_default_path()
  if (!is.character(path) || length(path) != 1L || is.na(path)) .zn_fail("path", "must be one file name")
  if (!file.exists(path)) {
    stop(sprintf("zonaris: no library at '%s'; build it (see README.md) or set ZONARIS_LIBRARY", path),
         call. = FALSE)
  }
  info <- dyn.load(path)
  .zonaris$dll <- info[["name"]]
  invisible(info)
}

.zn_dll <- function() {
  if (is.null(.zonaris$dll)) zonaris_load()
  .zonaris$dll
}

# ---------------------------------------------------------------- checks

.zn_fail <- function(arg, problem) stop(sprintf("%s: %s", arg, problem), call. = FALSE)

.zn_int_max <- .Machine$integer.max

.zn_numeric <- function(arg, x, logical_ok = FALSE) {
  if (is.data.frame(x)) x <- as.matrix(x)
  if (!(is.numeric(x) || (logical_ok && is.logical(x)))) {
    .zn_fail(arg, sprintf("must be numeric, not %s", class(x)[1L]))
  }
  x
}

.zn_matrix <- function(arg, x, nrow = NULL, ncol = NULL, finite = FALSE, logical_ok = FALSE) {
  x <- .zn_numeric(arg, x, logical_ok)
  d <- dim(x)
  if (length(d) != 2L) .zn_fail(arg, "must be a matrix")
  if (!is.null(nrow) && d[1L] != nrow) .zn_fail(arg, sprintf("must have %d rows, has %d", nrow, d[1L]))
  if (!is.null(ncol) && d[2L] != ncol) .zn_fail(arg, sprintf("must have %d columns, has %d", ncol, d[2L]))
  if (finite && !all(is.finite(x))) .zn_fail(arg, "every value must be finite")
  x
}

.zn_vector <- function(arg, x) {
  x <- .zn_numeric(arg, x)
  if (!is.null(dim(x)) && length(dim(x)) > 1L && sum(dim(x) > 1L) > 1L) .zn_fail(arg, "must be a vector")
  if (length(x) < 1L) .zn_fail(arg, "must hold at least one value")
  if (!all(is.finite(x))) .zn_fail(arg, "every value must be finite")
  as.vector(x)
}

.zn_integer <- function(arg, x, low = -.zn_int_max, high = .zn_int_max) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x != round(x)) {
    .zn_fail(arg, "must be one whole number")
  }
  if (x < low || x > high) .zn_fail(arg, sprintf("must lie in %d..%d, got %s", low, high, format(x)))
  as.integer(x)
}

.zn_bandwidth <- function(x) {
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x <= 0) {
    .zn_fail("bandwidth", "must be one finite number above 0")
  }
  as.double(x)
}

# Offsets into the library's arrays are 32-bit products of counts.
.zn_fits <- function(arg, ...) {
  if (prod(as.double(c(...))) > .zn_int_max) .zn_fail(arg, "too large for the library's 32-bit offsets")
}

.zn_grid <- function(coords, data, grid_x, grid_y, bandwidth, mask, missing, min_columns = 1L) {
  coords <- .zn_matrix("coords", coords, ncol = 2L, finite = TRUE)
  n_ind <- nrow(coords)
  if (n_ind < 1L) .zn_fail("coords", "needs at least one individual")
  .zn_fits("coords", 3, n_ind)
  data <- .zn_numeric("data", data)
  if (is.null(dim(data))) data <- matrix(data, ncol = 1L)
  data <- .zn_matrix("data", data, nrow = n_ind)
  if (ncol(data) < min_columns) .zn_fail("data", sprintf("needs at least %d column(s)", min_columns))
  .zn_fits("data", n_ind, ncol(data))
  data <- as.double(data)
  data[is.na(data)] <- missing
  grid_x <- .zn_vector("grid_x", grid_x)
  grid_y <- .zn_vector("grid_y", grid_y)
  n_x <- length(grid_x)
  n_y <- length(grid_y)
  .zn_fits("grid_y", n_x, n_y)
  bandwidth <- .zn_bandwidth(bandwidth)
  if (is.null(mask)) {
    mask <- rep(1, n_x * n_y)
  } else {
    mask <- as.double(.zn_matrix("mask", mask, nrow = n_x, ncol = n_y, logical_ok = TRUE))
  }
  list(coords = as.double(coords), data = data, n_ind = n_ind, n_cols = length(data) %/% n_ind,
       grid_x = as.double(grid_x), grid_y = as.double(grid_y), n_x = n_x, n_y = n_y,
       bandwidth = bandwidth, mask = mask)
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
  as.double(dist)
}

# Allele counts per locus, and every non-missing code inside its locus's range.
.zn_alleles <- function(g, n_alleles) {
  n_loci <- g$n_cols %/% 2L
  if (!is.numeric(n_alleles) || length(n_alleles) != n_loci || anyNA(n_alleles) ||
      any(n_alleles != round(n_alleles)) || any(n_alleles < 0) || any(n_alleles > .zn_int_max)) {
    .zn_fail("n_alleles", sprintf("must hold %d whole numbers of 0 or more, one per locus", n_loci))
  }
  first <- 1
  for (l in seq_len(n_loci)) {
    codes <- g$data[(2L * (l - 1L)) * g$n_ind + seq_len(2L * g$n_ind)]
    codes <- codes[codes != 0]
    if (length(codes) && !all(codes == round(codes) & codes >= first & codes < first + n_alleles[l])) {
      .zn_fail("data", sprintf("locus %d holds codes outside %g..%g", l, first, first + n_alleles[l] - 1))
    }
    first <- first + n_alleles[l]
  }
  as.integer(n_alleles)
}

# ---------------------------------------------------------------- results

.zn_surface <- function(g, values) matrix(values, nrow = g$n_x, ncol = g$n_y)

.zn_status <- function(g, magnitude) {
  status <- ifelse(g$mask == 1, 0L, ZONARIS_OUTSIDE_MASK)
  failed <- status == 0L & magnitude < 0
  status[failed] <- as.integer(magnitude[failed])
  .zn_surface(g, status)
}

.zn_split <- function(g, magnitude, angle, status) {
  keep <- status == 0L
  list(magnitude = .zn_surface(g, ifelse(keep, magnitude, NA_real_)),
       angle = .zn_surface(g, ifelse(keep, angle, NA_real_)),
       status = status)
}

.zn_pair <- function(g, out, raw) {
  if (raw) return(list(magnitude = .zn_surface(g, out$magnitude), angle = .zn_surface(g, out$angle)))
  .zn_split(g, out$magnitude, out$angle, .zn_status(g, out$magnitude))
}

.zn_dominant <- function(g, out, raw) {
  if (raw) {
    return(lapply(out[c("magnitude_1", "angle_1", "magnitude_0", "angle_0")],
                  function(s) .zn_surface(g, s)))
  }
  # A failed cell marks the band-absent magnitude; both pairs share its status.
  status <- .zn_status(g, out$magnitude_0)
  list(present = .zn_split(g, out$magnitude_1, out$angle_1, status),
       absent = .zn_split(g, out$magnitude_0, out$angle_0, status))
}

.zn_cells <- function(g) double(g$n_x * g$n_y)

.zn_c <- function(name, ...) .C(name, ..., NAOK = TRUE, PACKAGE = .zn_dll())

# ---------------------------------------------------------------- systemic drivers

.zn_wombling <- function(name, coords, data, grid_x, grid_y, bandwidth, mask, raw, missing) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, missing)
  out <- .zn_c(name, g$data, g$coords, g$n_ind, g$n_cols, g$grid_x, g$n_x, g$grid_y, g$n_y,
               g$mask, g$bandwidth, magnitude = .zn_cells(g), angle = .zn_cells(g))
  .zn_pair(g, out, raw)
}

# Quantitative traits (-1 or NA missing), Gaussian kernel: per cell the sum of
# the traits' gradient magnitudes and the mean of their halved directions.
zonaris_wombling_quantit <- function(coords, data, grid_x, grid_y, bandwidth, mask = NULL, raw = FALSE) {
  .zn_wombling("wombling_quantit", coords, data, grid_x, grid_y, bandwidth, mask, raw, -1)
}

# Dominant markers (0 band absent, 1 band present, anything else neither).
zonaris_wombling_aflp <- function(coords, data, grid_x, grid_y, bandwidth, mask = NULL, raw = FALSE) {
  .zn_wombling("wombling_aflp", coords, data, grid_x, grid_y, bandwidth, mask, raw, -1)
}

# Codominant genotypes: two columns of allele codes per locus, 0 or NA missing,
# codes numbered on from locus to locus; n_alleles holds one count per locus.
zonaris_wombling_codo <- function(coords, data, n_alleles, grid_x, grid_y, bandwidth, mask = NULL,
                                  raw = FALSE) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, 0, min_columns = 2L)
  counts <- .zn_alleles(g, n_alleles)
  out <- .zn_c("wombling_codo", g$data, g$coords, g$n_ind, g$n_cols, counts, g$grid_x, g$n_x,
               g$grid_y, g$n_y, g$mask, g$bandwidth, magnitude = .zn_cells(g), angle = .zn_cells(g))
  .zn_pair(g, out, raw)
}

# Distance-based variants: weights exp(-dist / bandwidth), dist an array of
# dim c(n_ind, n_x, n_y) (or n_ind x (n_x * n_y)); grid_x and grid_y give the
# grid's size and the surfaces' axes.
zonaris_wombling_aflp_rg <- function(coords, data, dist, grid_x, grid_y, bandwidth, mask = NULL,
                                     raw = FALSE) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, -1)
  d <- .zn_dist(g, dist)
  out <- .zn_c("wombling_aflp_rg", d, g$data, g$coords, g$n_ind, g$n_cols, g$grid_x, g$n_x,
               g$grid_y, g$n_y, g$mask, g$bandwidth, magnitude = .zn_cells(g), angle = .zn_cells(g))
  .zn_pair(g, out, raw)
}

zonaris_wombling_codo_rg <- function(coords, data, n_alleles, dist, grid_x, grid_y, bandwidth,
                                     mask = NULL, raw = FALSE) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, 0, min_columns = 2L)
  counts <- .zn_alleles(g, n_alleles)
  d <- .zn_dist(g, dist)
  out <- .zn_c("wombling_codo_rg", d, g$data, g$coords, g$n_ind, g$n_cols, counts, g$grid_x, g$n_x,
               g$grid_y, g$n_y, g$mask, g$bandwidth, magnitude = .zn_cells(g), angle = .zn_cells(g))
  .zn_pair(g, out, raw)
}

# ---------------------------------------------------------------- single-variable drivers

# One trait (1-based column of data): magnitude sqrt(bx^2 + by^2) of its local
# weighted least-squares slopes, angle twice their polar angle.
zonaris_systemic_allelic_quantit <- function(coords, data, trait, grid_x, grid_y, bandwidth,
                                             mask = NULL, raw = FALSE) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, -1)
  trait <- .zn_integer("trait", trait, 1L, g$n_cols)
  out <- .zn_c("systemic_allelic_quantit", magnitude = .zn_cells(g), angle = .zn_cells(g), g$coords,
               g$data, g$bandwidth, trait, g$grid_x, g$grid_y, g$n_x, g$n_y, g$n_ind, g$mask)
  .zn_pair(g, out, raw)
}

.zn_codom <- function(coords, data, locus, allele, grid_x, grid_y, bandwidth, mask) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, 0, min_columns = 2L)
  g$locus <- .zn_integer("locus", locus, 1L, g$n_cols %/% 2L)
  g$allele <- .zn_integer("allele", allele, 1L)
  g
}

# The count (0, 1, 2) of allele code `allele` at codominant locus `locus`.
zonaris_systemic_allelic_codom <- function(coords, data, locus, allele, grid_x, grid_y, bandwidth,
                                           mask = NULL, raw = FALSE) {
  g <- .zn_codom(coords, data, locus, allele, grid_x, grid_y, bandwidth, mask)
  out <- .zn_c("systemic_allelic_codom", magnitude = .zn_cells(g), angle = .zn_cells(g), g$coords,
               g$data, g$bandwidth, g$allele, g$locus, g$grid_x, g$grid_y, g$n_x, g$n_y, g$n_ind,
               g$mask)
  .zn_pair(g, out, raw)
}

zonaris_systemic_allelic_codom_rg <- function(coords, data, locus, allele, dist, grid_x, grid_y,
                                              bandwidth, mask = NULL, raw = FALSE) {
  g <- .zn_codom(coords, data, locus, allele, grid_x, grid_y, bandwidth, mask)
  d <- .zn_dist(g, dist)
  out <- .zn_c("systemic_allelic_codom_rg", magnitude = .zn_cells(g), angle = .zn_cells(g),
               g$coords, d, g$data, g$bandwidth, g$allele, g$locus, g$grid_x, g$grid_y, g$n_x,
               g$n_y, g$n_ind, g$mask)
  .zn_pair(g, out, raw)
}

# The band-present and band-absent indicators of dominant locus `locus`.
zonaris_systemic_allelic_dom <- function(coords, data, locus, grid_x, grid_y, bandwidth, mask = NULL,
                                         raw = FALSE) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, -1)
  locus <- .zn_integer("locus", locus, 1L, g$n_cols)
  out <- .zn_c("systemic_allelic_dom", magnitude_1 = .zn_cells(g), angle_1 = .zn_cells(g),
               magnitude_0 = .zn_cells(g), angle_0 = .zn_cells(g), g$coords, g$data, g$bandwidth,
               locus, g$grid_x, g$grid_y, g$n_x, g$n_y, g$n_ind, g$mask)
  .zn_dominant(g, out, raw)
}

zonaris_systemic_allelic_dom_rg <- function(coords, data, locus, dist, grid_x, grid_y, bandwidth,
                                            mask = NULL, raw = FALSE) {
  g <- .zn_grid(coords, data, grid_x, grid_y, bandwidth, mask, -1)
  locus <- .zn_integer("locus", locus, 1L, g$n_cols)
  d <- .zn_dist(g, dist)
  out <- .zn_c("systemic_allelic_dom_rg", magnitude_1 = .zn_cells(g), angle_1 = .zn_cells(g),
               magnitude_0 = .zn_cells(g), angle_0 = .zn_cells(g), g$coords, d, g$data,
               g$bandwidth, locus, g$grid_x, g$grid_y, g$n_x, g$n_y, g$n_ind, g$mask)
  .zn_dominant(g, out, raw)
}
