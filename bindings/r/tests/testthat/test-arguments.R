# Every argument check of the R host: a bad argument stops with an R error
# naming it before .C is called, so a short array never reaches the library.

test_that("every bad argument stops with an error naming it", {
coords <- cbind(c(0.2, 1.1, 2.5, 3.9, 0.8, 3.0), c(0.1, 2.0, 0.7, 1.8, 3.0, 2.9))
traits <- matrix(as.double(1:12), 6)
scores <- cbind(c(0, 1, 1, 0, 1, 0), c(1, 1, 0, 0, 0, 1))
genotypes <- cbind(c(1, 2, 1, 2, 0, 1), c(2, 2, 1, 1, 1, 2), c(3, 4, 5, 3, 4, 0), c(5, 4, 3, 3, 5, 0))
grid <- list(grid_x = c(0, 1.5, 4), grid_y = c(0, 1, 2.5, 5), bandwidth = 1.5)
dist <- array(1, c(6, 3, 4))

valid <- list(
  wombling_quantit = list(coords = coords, data = traits),
  wombling_aflp = list(coords = coords, data = scores),
  wombling_codo = list(coords = coords, data = genotypes, n_alleles = c(2, 3)),
  wombling_aflp_rg = list(coords = coords, data = scores, dist = dist),
  wombling_codo_rg = list(coords = coords, data = genotypes, n_alleles = c(2, 3), dist = dist),
  systemic_allelic_quantit = list(coords = coords, data = traits, trait = 2),
  systemic_allelic_codom = list(coords = coords, data = genotypes, locus = 2, allele = 4),
  systemic_allelic_codom_rg = list(coords = coords, data = genotypes, locus = 2, allele = 4, dist = dist),
  systemic_allelic_dom = list(coords = coords, data = scores, locus = 2),
  systemic_allelic_dom_rg = list(coords = coords, data = scores, locus = 2, dist = dist))
valid <- lapply(valid, function(v) c(v, grid))
call_driver <- function(driver, change) {
  args <- valid[[driver]]
  args[names(change)] <- change
  do.call(get(paste0("zonaris_", driver)), args)
}

for (driver in names(valid)) check(is.list(call_driver(driver, list())), paste(driver, "valid call"))

all <- names(valid)
rg <- grep("_rg$", all, value = TRUE)
codo <- c("wombling_codo", "wombling_codo_rg")
allelic_codom <- c("systemic_allelic_codom", "systemic_allelic_codom_rg")
allelic_dom <- c("systemic_allelic_dom", "systemic_allelic_dom_rg")
with_value <- function(m, from, to) { m[m == from] <- to; m }

# what is wrong, drivers it applies to, replaced arguments, argument named
cases <- list(
  list("coords has 3 columns", all, list(coords = matrix(0, 6, 3)), "coords"),
  list("coords is a vector", all, list(coords = as.vector(coords)), "coords"),
  list("coords holds NA", all, list(coords = with_value(coords, 2.5, NA)), "coords"),
  list("coords is character", all, list(coords = matrix("a", 6, 2)), "coords"),
  list("no individuals", "wombling_quantit", list(coords = matrix(0, 0, 2), data = matrix(0, 0, 1)), "coords"),
  list("data has 5 rows", all, list(data = matrix(0, 5, 4)), "data"),
  list("data is a 3-d array", all, list(data = array(0, c(6, 2, 2))), "data"),
  list("data is character", all, list(data = matrix("1", 6, 4)), "data"),
  list("data has no column", c("wombling_quantit", "wombling_aflp"), list(data = matrix(0, 6, 0)), "data"),
  list("codominant data has one column", codo, list(data = matrix(1, 6, 1), n_alleles = integer(0)), "data"),
  list("codominant data has one column", allelic_codom, list(data = matrix(1, 6, 1)), "data"),
  list("allele code of another locus", codo, list(data = with_value(genotypes, 5, 1)), "data"),
  list("allele code not whole", codo, list(data = with_value(genotypes, 5, 4.5)), "data"),
  list("n_alleles too short", codo, list(n_alleles = 2), "n_alleles"),
  list("n_alleles fractional", codo, list(n_alleles = c(2, 2.5)), "n_alleles"),
  list("n_alleles negative", codo, list(n_alleles = c(2, -3)), "n_alleles"),
  list("n_alleles character", codo, list(n_alleles = c("2", "3")), "n_alleles"),
  list("grid_x is a matrix", all, list(grid_x = matrix(0, 2, 2)), "grid_x"),
  list("grid_x is empty", all, list(grid_x = numeric(0)), "grid_x"),
  list("grid_y holds Inf", all, list(grid_y = c(0, Inf, 2, 3)), "grid_y"),
  list("grid too large for 32-bit offsets", "wombling_quantit",
       list(grid_x = numeric(50000), grid_y = numeric(50000)), "grid_y"),
  list("bandwidth zero", all, list(bandwidth = 0), "bandwidth"),
  list("bandwidth negative", all, list(bandwidth = -1.5), "bandwidth"),
  list("bandwidth NA", all, list(bandwidth = NA_real_), "bandwidth"),
  list("bandwidth a vector", all, list(bandwidth = c(1, 2)), "bandwidth"),
  list("bandwidth character", all, list(bandwidth = "1.5"), "bandwidth"),
  list("mask transposed", all, list(mask = matrix(1, 4, 3)), "mask"),
  list("mask a vector", all, list(mask = rep(1, 12)), "mask"),
  list("dist of another grid", rg, list(dist = array(1, c(6, 4, 3))), "dist"),
  list("dist one cell short", rg, list(dist = matrix(1, 6, 11)), "dist"),
  list("dist without dimensions", rg, list(dist = rep(1, 72)), "dist"),
  list("dist holds NA", rg, list(dist = array(NA_real_, c(6, 3, 4))), "dist"),
  list("trait 0", "systemic_allelic_quantit", list(trait = 0), "trait"),
  list("trait past the last column", "systemic_allelic_quantit", list(trait = 3), "trait"),
  list("trait not whole", "systemic_allelic_quantit", list(trait = 1.5), "trait"),
  list("trait NA", "systemic_allelic_quantit", list(trait = NA_real_), "trait"),
  list("trait a vector", "systemic_allelic_quantit", list(trait = 1:2), "trait"),
  list("codominant locus past the last pair", allelic_codom, list(locus = 3), "locus"),
  list("dominant locus past the last column", allelic_dom, list(locus = 3), "locus"),
  list("locus 0", c(allelic_dom, allelic_codom), list(locus = 0), "locus"),
  list("allele 0 (the missing code)", allelic_codom, list(allele = 0), "allele"),
  list("allele beyond int", allelic_codom, list(allele = 2^31), "allele"),
  # What the analysis library refuses, as the command-line program does.
  list("-1 in traits", c("wombling_quantit", "systemic_allelic_quantit"),
       list(data = with_value(traits, 5, -1)), "data"),
  list("-1 in scores", c("wombling_aflp", allelic_dom), list(data = with_value(scores, 0, -1)), "data"),
  list("a dominant score of 2", c("wombling_aflp", "wombling_aflp_rg", allelic_dom),
       list(data = with_value(scores, 0, 2)), "data"),
  list("an infinite trait", c("wombling_quantit", "systemic_allelic_quantit"),
       list(data = with_value(traits, 5, Inf)), "data"),
  list("a trait whose square overflows", c("wombling_quantit", "systemic_allelic_quantit"),
       list(data = with_value(traits, 5, -1e155)), "data"),
  list("a coordinate whose square overflows", all, list(coords = with_value(coords, 2.5, 1e155)), "coords"),
  list("an odd number of genotype columns", codo, list(data = genotypes[, 1:3], n_alleles = 2), "data"),
  list("an allele absent from its locus", allelic_codom, list(allele = 1), "allele"),
  list("a locus past the last pair, 3 columns", allelic_codom, list(data = genotypes[, 1:3]), "data"))

for (case in cases) for (driver in case[[2]]) {
  check_error(call_driver(driver, case[[3]]), case[[4]], paste0(driver, ": ", case[[1]]))
}

})

test_that("-1 is accepted as missing on request, and a result that is not finite is marked", {
  coords <- cbind(c(0.2, 1.1, 2.5, 3.9, 0.8, 3.0), c(0.1, 2.0, 0.7, 1.8, 3.0, 2.9))
  traits <- cbind(c(1, -1, 3, 4, 2, 5))
  g <- c(0, 1.5, 3)
  a <- zonaris_wombling_quantit(coords, traits, g, g, 1.5, minus_one_as_missing = TRUE)
  traits[2, 1] <- NA
  b <- zonaris_wombling_quantit(coords, traits, g, g, 1.5)
  expect_identical(a, b)
  # Squares that fit, sums that do not: every value overflows to Inf or NaN.
  v <- 1e154
  huge <- cbind(c(v, -v, v, -v, v, -v), c(v, v, -v, -v, v, v))
  s <- zonaris_wombling_quantit(coords, huge, g, g, 0.5, min_support = c(sites = 0, rcond = 0))
  expect_true(all(s$status %in% c(0L, 2L, 3L)) && any(s$status == 3L))
  expect_true(all(is.na(s$magnitude[s$status != 0L])))
})
