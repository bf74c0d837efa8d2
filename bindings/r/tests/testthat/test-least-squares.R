# Magnitudes and directions agree with R's own weighted least squares
# (lm.wfit) at every cell of a small grid.
#
# Tolerance: |got - expected| <= 1e-9 * max(1, |expected|). The library
# inverts X'WX by Gauss-Jordan and lm.wfit uses a QR decomposition, so the two
# agree to rounding (about 1e-13 here); a fault of layout, weights or indexing
# is far outside.

test_that("the surfaces are the weighted least-squares fits", {
PI <- 3.1415926  # the library's own constants
TWO_PI <- 6.2831852
set.seed(20260513)
n_ind <- 25L
coords <- cbind(runif(n_ind, 0, 10), runif(n_ind, 0, 10))
grid_x <- c(1, 3.2, 5, 7.5, 9)
grid_y <- c(0.5, 4, 6.5, 9.5)
bandwidth <- 2.5
traits <- matrix(rnorm(n_ind * 3L), n_ind)
scores <- matrix(as.double(sample(0:1, n_ind * 4L, TRUE)), n_ind)
n_alleles <- c(2L, 3L)
genotypes <- cbind(sample(1:2, n_ind, TRUE), sample(1:2, n_ind, TRUE),
                   sample(3:5, n_ind, TRUE), sample(3:5, n_ind, TRUE)) + 0
# A distance that is not the map's: Euclidean, stretched per individual and cell.
dist <- array(0, c(n_ind, length(grid_x), length(grid_y)))
for (i in seq_along(grid_x)) for (j in seq_along(grid_y)) {
  dist[, i, j] <- sqrt((coords[, 1] - grid_x[i])^2 + (coords[, 2] - grid_y[j])^2) * runif(n_ind, 1, 1.5)
}

gaussian <- function(i, j) exp(-((coords[, 1] - grid_x[i])^2 + (coords[, 2] - grid_y[j])^2) / (2 * bandwidth^2))
exponential <- function(i, j) exp(-dist[, i, j] / bandwidth)

wls_slopes <- function(z, w, i, j) {
  x <- cbind(1, coords[, 1] - grid_x[i], coords[, 2] - grid_y[j])
  unname(lm.wfit(x, z, w)$coefficients[2:3])
}

direction <- function(b) {
  if (b[1] == 0) return(if (b[2] > 0) PI else -PI)
  r <- 2 * atan(b[2] / b[1]) + if (b[1] > 0) 0 else TWO_PI
  if (r > PI) r - TWO_PI else r
}

variables <- function(kind, data) {
  if (kind == "quantit") return(lapply(seq_len(ncol(data)), function(t) data[, t]))
  if (kind == "aflp") {
    return(unlist(lapply(seq_len(ncol(data)), function(l) list(+(data[, l] == 0), +(data[, l] == 1))),
                  recursive = FALSE))
  }
  locus <- rep(seq_along(n_alleles), n_alleles)
  lapply(seq_len(sum(n_alleles)), function(code) {
    (data[, 2 * locus[code] - 1] == code) + (data[, 2 * locus[code]] == code)
  })
}

close <- function(got, expected, what) {
  check(abs(got - expected) <= 1e-9 * max(1, abs(expected)),
        sprintf("%s: got %.17g, lm.wfit gives %.17g", what, got, expected))
}

cells <- expand.grid(i = seq_along(grid_x), j = seq_along(grid_y))

systemic <- list(
  list("wombling_quantit", "quantit", traits, list(), gaussian),
  list("wombling_aflp", "aflp", scores, list(), gaussian),
  list("wombling_codo", "codo", genotypes, list(n_alleles), gaussian),
  list("wombling_aflp_rg", "aflp", scores, list(dist), exponential),
  list("wombling_codo_rg", "codo", genotypes, list(n_alleles, dist), exponential))
for (s in systemic) {
  surface <- do.call(get(paste0("zonaris_", s[[1]])),
                     c(list(coords, s[[3]]), s[[4]], list(grid_x, grid_y, bandwidth)))
  check(identical(dim(surface$magnitude), c(length(grid_x), length(grid_y))), paste(s[[1]], "dim"))
  for (k in seq_len(nrow(cells))) {
    i <- cells$i[k]
    j <- cells$j[k]
    slopes <- lapply(variables(s[[2]], s[[3]]), wls_slopes, w = s[[5]](i, j), i = i, j = j)
    what <- sprintf("%s cell (%d, %d)", s[[1]], i, j)
    close(surface$magnitude[i, j], sum(sapply(slopes, function(b) sqrt(sum(b^2)))), paste(what, "magnitude"))
    close(surface$angle[i, j], sum(sapply(slopes, direction)) / (2 * length(slopes)), paste(what, "angle"))
  }
}

single <- list(
  list("systemic_allelic_quantit", traits, list(2), list(), gaussian, traits[, 2], NULL),
  list("systemic_allelic_codom", genotypes, list(2, 4), list(), gaussian,
       (genotypes[, 3] == 4) + (genotypes[, 4] == 4), NULL),
  list("systemic_allelic_codom_rg", genotypes, list(1, 2), list(dist), exponential,
       (genotypes[, 1] == 2) + (genotypes[, 2] == 2), NULL),
  list("systemic_allelic_dom", scores, list(3), list(), gaussian, +(scores[, 3] == 1), +(scores[, 3] == 0)),
  list("systemic_allelic_dom_rg", scores, list(4), list(dist), exponential,
       +(scores[, 4] == 1), +(scores[, 4] == 0)))
for (s in single) {
  result <- do.call(get(paste0("zonaris_", s[[1]])),
                    c(list(coords, s[[2]]), s[[3]], s[[4]], list(grid_x, grid_y, bandwidth)))
  pairs <- if (is.null(s[[7]])) list(list(result, s[[6]])) else
    list(list(result$present, s[[6]]), list(result$absent, s[[7]]))
  for (p in pairs) for (k in seq_len(nrow(cells))) {
    i <- cells$i[k]
    j <- cells$j[k]
    b <- wls_slopes(p[[2]], s[[5]](i, j), i, j)
    what <- sprintf("%s cell (%d, %d)", s[[1]], i, j)
    close(p[[1]]$magnitude[i, j], sqrt(b[1]^2 + b[2]^2), paste(what, "magnitude"))
    close(p[[1]]$angle[i, j], direction(b), paste(what, "angle"))
  }
}

# NA and -1 both mean missing; the individual keeps its weight in the fit, so
# the slopes are those with 0 in its place.
with_na <- traits[, 1, drop = FALSE]
with_na[4, 1] <- NA
with_code <- with_na
with_code[4, 1] <- -1  # accepted with minus_one_as_missing
zeroed <- with_na[, 1]
zeroed[4] <- 0
a <- zonaris_systemic_allelic_quantit(coords, with_na, 1, grid_x, grid_y, bandwidth)
b <- zonaris_systemic_allelic_quantit(coords, with_code, 1, grid_x, grid_y, bandwidth,
                                      minus_one_as_missing = TRUE)
check(identical(a$magnitude, b$magnitude), "NA is the missing code -1")
close(a$magnitude[2, 3], sqrt(sum(wls_slopes(zeroed, gaussian(2, 3), 2, 3)^2)), "missing value term dropped")
})
