# adegenet's own data sets that carry coordinates, as they ship: each maps
# with the right number of individuals, or is refused with a message.

adegenet_set <- function(name) {
  env <- new.env()
  utils::data(list = name, package = "adegenet", envir = env)
  get(name, envir = env)
}

test_that("every adegenet data set with coordinates maps with its own individuals", {
  skip_if_not_installed("adegenet")
  spca <- adegenet_set("spcaIllus")
  sets <- list(
    # name, object, bandwidth, kind, individuals, the message expected (or NA)
    list("nancycats", adegenet_set("nancycats"), 100, "codominant", 237, "one row per population"),
    list("rupica", adegenet_set("rupica"), 500, "codominant", 335, NA),
    list("sim2pop", adegenet_set("sim2pop"), 10, "codominant", 130, NA),
    list("dat2A", spca$dat2A, 3, "codominant", 80, NA),
    list("dat2B", spca$dat2B, 3, "codominant", nrow(spca$dat2B@tab), NA),
    list("dat2C", spca$dat2C, 3, "codominant", nrow(spca$dat2C@tab), NA),
    list("dat3", spca$dat3, 3, "codominant", nrow(spca$dat3@tab), NA),
    list("H3N2", adegenet_set("H3N2"), 20, "dominant", 1903, "ploidy 1"))
  for (set in sets) {
    run <- function() wombling(set[[2]], bandwidth = set[[3]], cells = 12, threads = 1)
    if (is.na(set[[6]])) {
      expect_silent(result <- run())
    } else {
      expect_message(result <- run(), set[[6]])
    }
    expect_identical(result$kind, set[[4]], info = set[[1]])
    expect_identical(nrow(result$coords), as.integer(set[[5]]), info = set[[1]])
    expect_true(any(result$layers[[1L]]$status == 0L), info = set[[1]])
  }
})

test_that("per-population coordinates are matched to each individual's population", {
  skip_if_not_installed("adegenet")
  cats <- adegenet_set("nancycats")
  s <- suppressMessages(zonaris_samples(cats))
  pops <- as.character(adegenet::pop(cats))
  expect_equal(unname(s$coords[, 1]), unname(cats@other$xy[pops, 1]))
  expect_equal(unname(s$coords[, 2]), unname(cats@other$xy[pops, 2]))
})

test_that("coordinates of neither one row per individual nor per population are refused", {
  skip_if_not_installed("adegenet")
  cats <- adegenet_set("nancycats")
  cats@other$xy <- cats@other$xy[1:5, ]
  expect_error(zonaris_samples(cats), "5 rows for 237 individuals")
  cats@other$xy <- NULL
  expect_error(zonaris_samples(cats), "no coordinates")
})

test_that("a genlight maps as the diploid genotypes of its SNPs", {
  skip_if_not_installed("adegenet")
  counts <- matrix(c(0, 1, 2, NA, 1, 0, 2, 2, 1, 0, 0, 1), nrow = 6)
  g <- methods::new("genlight", counts, ploidy = 2L, loc.names = c("s1", "s2"))
  g@other$xy <- cbind(x = c(0, 1, 2, 0, 1, 2), y = c(0, 0, 0, 1, 1, 1))
  s <- zonaris_samples(g)
  expect_identical(s$kind, "codominant")
  expect_identical(s$variables, c("s1", "s2"))
  # A byte per genotype, its count of the second allele; missing is 3.
  expect_identical(s$data, matrix(as.raw(c(0, 1, 2, 3, 1, 0, 2, 2, 1, 0, 0, 1)), nrow = 6))
  # The counted (second) allele is numbered first, where carried.
  expect_identical(s$loci[[2L]]$labels, c("2", "1"))
})
