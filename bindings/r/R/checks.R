# Argument checks of the R wrappers: each stops with an error whose message
# starts with the argument's name ("coords: must have 2 columns, has 3").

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
  as.double(as.vector(x))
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

# Offsets into the core's arrays are 32-bit products of counts.
.zn_fits <- function(arg, ...) {
  if (prod(as.double(c(...))) > .zn_int_max) .zn_fail(arg, "too large for the library's 32-bit offsets")
}

# The analysis library's thresholds of local support, as c(sites, rcond, neff):
# its defaults, with the measures named in `min_support` set by its rules.
.zn_thresholds <- function(min_support) {
  if (is.null(min_support)) return(.zn_rule(.Call(zn_thresholds, character(), double())))
  if (!is.numeric(min_support) || is.null(names(min_support))) {
    .zn_fail("min_support", "must be a named numeric vector such as c(sites = 3, rcond = 0.01, neff = 0)")
  }
  .zn_rule(.Call(zn_thresholds, names(min_support), as.double(min_support)))
}

# The thread count, and whether the library's progress is drawn as a text bar.
.zn_threads <- function(threads, progress = FALSE) {
  if (!is.logical(progress) || length(progress) != 1L || is.na(progress)) {
    .zn_fail("progress", "must be TRUE or FALSE")
  }
  c(.zn_integer("threads", threads, 0L), as.integer(progress))
}

# A failure reported by the analysis library, as an R error naming the
# caller's argument (`names` maps the library's names to the caller's).
.zn_library_error <- function(failure, names = character()) {
  arg <- failure$argument
  message <- failure$message
  if (nzchar(arg) && startsWith(message, paste0(arg, ": "))) {
    message <- substring(message, nchar(arg) + 3L)
  }
  if (nzchar(arg) && arg %in% names(names)) arg <- names[[arg]]
  if (failure$status == -4L) stop("zonaris: cancelled", call. = FALSE)
  if (!nzchar(arg)) stop(sprintf("zonaris: %s", message), call. = FALSE)
  .zn_fail(arg, message)
}

.zn_kinds <- c(quantitative = 0L, dominant = 1L, codominant = 2L)

# The samples list the C glue reads: kind, coords (n x 2), data (n x n_col
# doubles, or a raw n x loci matrix of A2 copies or a mapped bed, which the library reads in
# place), n_alleles (integers or NULL), minus_one_as_missing.
.zn_samples <- function(kind, coords, data, n_alleles = NULL, minus_one_as_missing = FALSE) {
  storage.mode(coords) <- "double"
  if (!is.raw(data) && typeof(data) != "externalptr") storage.mode(data) <- "double"
  list(.zn_kinds[[kind]], coords, data, if (is.null(n_alleles)) NULL else as.integer(n_alleles),
       isTRUE(minus_one_as_missing))
}

.zn_check <- function(samples, names = c(n_col = "data", n_ind = "coords"), selection = NULL) {
  failure <- .Call(zn_check, samples, if (is.null(selection)) NULL else as.integer(selection))
  if (!is.null(failure)) .zn_library_error(failure, names)
  invisible(samples)
}

# Numbers from text as C's strtod reads them (correctly rounded).
.zn_read_numbers <- function(text) .Call(zn_read_numbers, as.character(text))

.zn_bandwidth_like <- function(arg, x) {
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x <= 0) .zn_fail(arg, "must be one finite number above 0")
  as.double(x)
}
