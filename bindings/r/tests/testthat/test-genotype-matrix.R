# A matrix of A2 copies, read in place, gives the bits of the same genotypes
# as the library's double codes, built here by the numbering of a bed (A2,
# then A1; a heterozygote's first copy A2).

double_codes <- function(dosage) {
  codes <- matrix(0, nrow(dosage), 2L * ncol(dosage))
  counts <- integer(ncol(dosage))
  first <- 1L
  for (l in seq_len(ncol(dosage))) {
    d <- dosage[, l]
    called <- !is.na(d)
    a2 <- any(called & d >= 1L)
    a1 <- any(called & d <= 1L)
    a2_code <- first
    a1_code <- first + a2
    codes[, 2L * l - 1L] <- ifelse(!called, 0, ifelse(d >= 1L, a2_code, a1_code))
    codes[, 2L * l] <- ifelse(!called, 0, ifelse(d == 2L, a2_code, a1_code))
    counts[l] <- a2 + a1
    first <- first + a2 + a1
  }
  list(codes = codes, counts = counts)
}

test_that("a raw or integer matrix of A2 copies gives the double codes' bits", {
  set.seed(28)
  n <- 80L
  coords <- cbind(runif(n, 0, 10), runif(n, 0, 10))
  dosage <- matrix(sample(0:2, n * 30L, replace = TRUE), n)
  dosage[sample(length(dosage), 100L)] <- NA
  dosage[, 3L] <- 0L  # one allele only
  coded <- double_codes(dosage)
  samples <- list(kind = "codominant", coords = coords, data = coded$codes,
                  loci = lapply(seq_along(coded$counts), function(l) list(name = as.character(l))),
                  n_alleles = coded$counts, variables = as.character(seq_along(coded$counts)),
                  minus_one_as_missing = FALSE)
  expected <- wombling(structure(samples, class = "zonaris_samples"), bandwidth = 3, cells = 15,
                       progress = FALSE)
  raw_matrix <- dosage
  raw_matrix[is.na(raw_matrix)] <- 3L
  for (g in list(dosage, matrix(as.raw(raw_matrix), n))) {
    got <- wombling(zonaris_genotype_matrix(coords, g), bandwidth = 3, cells = 15, progress = FALSE)
    expect_identical(got$status, expected$status)
    expect_identical(got$magnitude, expected$magnitude)
    expect_identical(got$angle, expected$angle)
  }
  s <- zonaris_genotype_matrix(coords, dosage, a1 = rep("C", 30L), a2 = rep("G", 30L))
  expect_identical(s$loci[[3L]]$labels, "C")
  expect_identical(s$n_alleles[3L], 1L)
})

test_that("a matrix it cannot read is refused by name", {
  coords <- cbind(1:3, c(0, 1, 0))
  expect_error(zonaris_genotype_matrix(coords, matrix(0, 3, 2)), "genotypes: must be a raw or integer")
  expect_error(zonaris_genotype_matrix(coords, matrix(7L, 3, 2)), "genotypes: holds a value")
  expect_error(zonaris_genotype_matrix(coords, matrix(as.raw(7), 3, 2)), "genotypes: dosage 7")
  expect_error(zonaris_genotype_matrix(coords, matrix(0L, 2, 2)), "genotypes: has 2 rows")
})

# The same data as double codes (double_codes), mapped and tested alike.
expect_same_as_doubles <- function(compact, coords, dosage) {
  coded <- double_codes(dosage)
  samples <- structure(list(kind = "codominant", coords = coords, data = coded$codes,
                            loci = lapply(seq_along(coded$counts), function(l) list(name = as.character(l))),
                            n_alleles = coded$counts, variables = as.character(seq_along(coded$counts)),
                            minus_one_as_missing = FALSE),
                       class = "zonaris_samples")
  expected <- wombling(samples, bandwidth = 12, cells = 12, progress = FALSE)
  got <- wombling(compact, bandwidth = 12, cells = 12, progress = FALSE)
  expect_identical(got$magnitude, expected$magnitude)
  expect_identical(got$angle, expected$angle)
  expected <- permutation_test(samples, bandwidth = 12, cells = 8, permutations = 19L, progress = FALSE)
  got <- permutation_test(compact, bandwidth = 12, cells = 8, permutations = 19L, progress = FALSE)
  expect_identical(got$layers[[1L]]$p, expected$layers[[1L]]$p)
  expect_identical(got$layers[[1L]]$p_fwer, expected$layers[[1L]]$p_fwer)
}

test_that("a bed path, mapped in place, gives the bits of its genotypes as doubles", {
  bed <- source_file("examples", "snp.bed")
  coordinates <- utils::read.csv(source_file("examples", "coordinates.csv"), stringsAsFactors = FALSE)
  fam <- utils::read.table(sub("bed$", "fam", bed), colClasses = "character")
  coords <- as.matrix(coordinates[match(fam[[2L]], coordinates$id), c("x", "y")])
  # The bed's 2-bit genotypes as A2 copies: 00 none, 01 missing, 10 one, 11 two.
  n <- nrow(fam)
  bytes <- readBin(bed, "raw", file.size(bed))[-(1:3)]
  per_locus <- (n + 3L) %/% 4L
  bits <- matrix(as.integer(rawToBits(bytes)), nrow = 8L * per_locus)
  low <- bits[2L * seq_len(n) - 1L, , drop = FALSE]
  high <- bits[2L * seq_len(n), , drop = FALSE]
  dosage <- ifelse(low == 1L & high == 0L, NA_integer_, low + high)
  s <- zonaris_samples(bed, coordinates = coordinates)
  expect_identical(typeof(s$data), "externalptr")
  expect_identical(s$variables[1L], "snp01")
  expect_same_as_doubles(s, coords, dosage)
  expect_error(zonaris_samples(bed), "coordinates: a bed file needs the individuals' positions")
  expect_error(zonaris_samples(bed, coordinates = coordinates[-5L, ]),
               sprintf("coordinates: no row for individual '%s'", fam[[2L]][match(coordinates$id[5L], fam[[2L]])]))
  short <- tempfile(fileext = ".bed")
  writeBin(readBin(bed, "raw", 1000L), short)
  file.copy(sub("bed$", "bim", bed), sub("bed$", "bim", short))
  file.copy(sub("bed$", "fam", bed), sub("bed$", "fam", short))
  expect_error(zonaris_samples(short, coordinates = coordinates), "1000 bytes, but 40 variants of 198 individuals")
})

test_that("a genlight's SNPs, read from its bits, give the bits of their genotypes as doubles", {
  skip_if_not_installed("adegenet")
  set.seed(7)
  n <- 60L
  coords <- cbind(runif(n, 0, 50), runif(n, 0, 50))
  dosage <- matrix(sample(0:2, n * 21L, replace = TRUE), n)
  dosage[sample(length(dosage), 40L)] <- NA
  g <- methods::new("genlight", dosage, ploidy = 2L)
  g@other$xy <- coords
  s <- zonaris_samples(g)
  expect_identical(s$data, {
    raw <- dosage
    raw[is.na(raw)] <- 3L
    matrix(as.raw(raw), n)
  })
  expect_same_as_doubles(s, coords, dosage)
})
