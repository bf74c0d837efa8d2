# wombling() on tables: the command-line program's results bit for bit, the
# four badly supported fixtures marked unsupported, and the methods.

cli_map <- function(table, args) {
  program <- Sys.getenv("ZONARIS_MAP")
  if (!nzchar(program) || !file.exists(program)) skip("needs zonaris-map (ZONARIS_MAP)")
  out <- tempfile("map")
  status <- system2(program, c(shQuote(table), args, "--picture", "none", "--quiet", "--out", out))
  expect_equal(status, 0L)
  lines <- utils::read.csv(file.path(out, "systemic.csv"), colClasses = "character")
  numbers <- zonaris_internal(".zn_read_numbers")
  data.frame(i = as.integer(lines$i), j = as.integer(lines$j), x = numbers(lines$x), y = numbers(lines$y),
             magnitude = numbers(lines$magnitude), angle = numbers(lines$angle),
             status = as.integer(lines$status), noise_scaled = numbers(lines$noise_scaled))
}

test_that("the bundled samples give zonaris-map's results bit for bit", {
  cases <- list(
    list(file = "codominant.csv", kind = "codominant", args = character()),
    list(file = "codominant-split.csv", kind = "codominant", args = character()),
    list(file = "dominant.csv", kind = "dominant", args = character()),
    list(file = "quantitative.csv", kind = "quantitative", args = c("--mask", "none", "--cells", "40")),
    list(file = "quantitative.csv", kind = "quantitative", args = "--centre"),
    list(file = "quantitative.csv", kind = "quantitative", args = "--standardise"))
  for (case in cases) {
    table <- source_file("examples", case$file)
    expected <- cli_map(table, c("--kind", case$kind, "--ignore", "id", "--bandwidth", "10", case$args))
    data <- utils::read.csv(table, row.names = "id", stringsAsFactors = FALSE)
    mask <- if ("none" %in% case$args) "none" else "hull"
    cells <- if ("--cells" %in% case$args) 40L else NULL
    got <- as.data.frame(wombling(data, bandwidth = 10, kind = case$kind, mask = mask, cells = cells,
                                  centre = "--centre" %in% case$args,
                                  standardise = "--standardise" %in% case$args))
    expect_identical(got$status, expected$status, label = case$file)
    expect_identical(got[c("i", "j")], expected[c("i", "j")], label = case$file)
    expect_identical(got$x, expected$x, label = case$file)
    expect_identical(got$y, expected$y, label = case$file)
    expect_identical(got$magnitude, expected$magnitude, label = case$file)
    expect_identical(got$angle, expected$angle, label = case$file)
    expect_identical(got$noise_scaled, expected$noise_scaled, label = case$file)
  }
})

test_that("cells that rest on too few sites or a flat design are unsupported, and said so", {
  cases <- list(
    list(file = "site_pooled.csv", kind = "codominant", bandwidth = 10, mask = "hull"),
    list(file = "collinear.csv", kind = "quantitative", bandwidth = 10, mask = "near:5"),
    list(file = "two_individuals.csv", kind = "quantitative", bandwidth = 10, mask = "none"),
    list(file = "spread.csv", kind = "quantitative", bandwidth = 1e-300, mask = "none"))
  for (case in cases) {
    data <- utils::read.csv(source_file("tests", "fixtures", "support", case$file))
    s <- wombling(data, bandwidth = case$bandwidth, kind = case$kind, mask = case$mask, cells = 30)
    status <- s$layers[[1L]]$status
    expect_true(any(status == 2L), label = case$file)
    expect_true(all(is.na(s$layers[[1L]]$magnitude[status != 0L])), label = case$file)
    expect_output(print(s), "unsupported", label = case$file)
  }
  wide <- wombling(utils::read.csv(source_file("tests", "fixtures", "support", "site_pooled.csv")),
                   bandwidth = 60, kind = "codominant", cells = 30)
  admitted <- wide$layers[[1L]]$status != 1L
  expect_gte(mean(wide$layers[[1L]]$status[admitted] == 0L), 0.95)
})

test_that("a genind object gives the same surfaces as its table", {
  skip_if_not_installed("adegenet")
  data(zonaris_sample)
  genotypes <- as.matrix(zonaris_sample[paste0("L", 1:8)])
  g <- adegenet::df2genind(genotypes, sep = "/", ncode = 3, ind.names = rownames(zonaris_sample))
  g@other$xy <- as.matrix(zonaris_sample[c("x", "y")])
  from_genind <- wombling(g, bandwidth = 10)
  from_table <- wombling(zonaris_sample, bandwidth = 10)
  # Same allele codes; a genind keeps no order of the two alleles of a
  # genotype, and the core sums the two columns in turn, so the last bit may differ.
  expect_identical(zonaris_samples(g)$loci, zonaris_samples(zonaris_sample)$loci)
  expect_identical(from_genind$layers[[1L]]$status, from_table$layers[[1L]]$status)
  expect_equal(from_genind$layers[[1L]]$magnitude, from_table$layers[[1L]]$magnitude, tolerance = 1e-12)
})

test_that("the result prints, summarises, plots and converts", {
  data(zonaris_sample)
  s <- wombling(zonaris_sample, bandwidth = 10, locus = "L1", allele = "108", support = TRUE)
  expect_named(s$layers, "locus-L1-allele-108")
  d <- as.data.frame(s)
  expect_named(d, c("i", "j", "x", "y", "magnitude", "angle", "status", "n_eff", "sites_eff", "rcond",
                    "noise_scaled"))
  expect_output(print(summary(s)), "locus-L1-allele-108")
  grDevices::pdf(NULL)
  plot(s)
  grDevices::dev.off()
  skip_if_not_installed("terra")
  r <- as_spatraster(s)
  expect_equal(terra::nlyr(r), 7L)
  expect_true(grepl("32633", terra::crs(as_spatraster(wombling(zonaris_sample, bandwidth = 10,
                                                                 crs = "EPSG:32633")), describe = TRUE)$code))
  expect_identical(as.vector(terra::values(r)[, 1L]), as.vector(s$layers[[1L]]$magnitude[, rev(seq_along(s$grid_y))]))
})

test_that("table errors name their argument", {
  data(zonaris_sample)
  table <- zonaris_sample
  table$L1[3] <- "108"
  expect_error(wombling(table, bandwidth = 10), "^data: row 3, column 'L1': genotype '108' has one allele")
  expect_s3_class(wombling(table, bandwidth = 10, partial_genotypes = "missing"), "zonaris_wombling")
  table$L2[4] <- "abc/116"
  expect_error(wombling(table, bandwidth = 10, partial_genotypes = "missing"), "^data: row 4, column 'L2': allele 'abc' is text")
  expect_error(wombling(zonaris_sample, bandwidth = 10, locus = "L9", allele = "1"), "^locus: ")
  expect_error(wombling(zonaris_sample, bandwidth = 10, locus = "L1", allele = "999"), "^allele: ")
  expect_error(wombling(zonaris_sample, bandwidth = 10, ignore = "x"), "^ignore: ")
  expect_error(wombling(as.data.frame(zonaris_sample), bandwidth = 10, kind = "kinds"), "^kind: ")
})

test_that("a genpop object maps its populations' allele frequencies, a matrix its columns", {
  skip_if_not_installed("adegenet")
  data(zonaris_sample)
  g <- adegenet::df2genind(as.matrix(zonaris_sample[paste0("L", 1:8)]), sep = "/", ncode = 3)
  cell <- paste(floor(zonaris_sample$x / 25), floor(zonaris_sample$y / 25))
  p <- adegenet::genind2genpop(g, pop = factor(cell), quiet = TRUE)
  p@other$xy <- as.matrix(aggregate(zonaris_sample[c("x", "y")], list(cell), mean)[c("x", "y")])
  s <- zonaris_samples(p)
  expect_identical(s$kind, "quantitative")
  expect_equal(rowSums(s$data[, as.character(p@loc.fac) == "L1"]), rep(1, nrow(s$data)))
  expect_s3_class(wombling(p, bandwidth = 30, mask = "none", cells = 20), "zonaris_wombling")
  m <- cbind(x = zonaris_sample$x, y = zonaris_sample$y, t = zonaris_sample$x / 10)
  expect_identical(wombling(m, bandwidth = 10, kind = "quantitative")$kind, "quantitative")
})

test_that("numeric labels are one allele whatever their text, and ? and -9 are missing", {
  table <- utils::read.csv(source_file("examples", "codominant-split.csv"), row.names = "id")
  texts <- table
  texts$L1_a <- ifelse(is.na(table$L1_a), "", sprintf("%.1f", table$L1_a))  # "108.0" beside 108
  texts$L2_b <- as.character(table$L2_b)
  texts$L2_b[1:2] <- c("?", "-9")
  missing <- table
  missing$L2_b[1:2] <- NA
  a <- wombling(missing, bandwidth = 10, kind = "codominant")
  b <- wombling(texts, bandwidth = 10, kind = "codominant")
  expect_identical(a$layers, b$layers)
})

test_that("zonaris-map makes choose_bandwidth()'s choice bit for bit", {
  program <- Sys.getenv("ZONARIS_MAP")
  if (!nzchar(program) || !file.exists(program)) skip("needs zonaris-map (ZONARIS_MAP)")
  table <- source_file("examples", "codominant.csv")
  data <- utils::read.csv(table, row.names = "id", stringsAsFactors = FALSE)
  numbers <- zonaris_internal(".zn_read_numbers")
  for (criterion in c("cv", "aicc")) {
    out <- tempfile("choice")
    status <- system2(program, c(shQuote(table), "--kind", "codominant", "--ignore", "id",
                                 "--bandwidth", criterion, "--cells", "10", "--picture", "none",
                                 "--raster", "none", "--vectors", "none", "--quiet", "--out", out))
    expect_equal(status, 0L)
    curve <- utils::read.csv(file.path(out, "bandwidth.csv"), colClasses = "character")
    choice <- choose_bandwidth(data, kind = "codominant", criterion = criterion)
    expect_identical(choice$evaluations$at, numbers(curve$bandwidth), label = criterion)
    expect_identical(choice$evaluations$score, numbers(curve$score), label = criterion)
    expect_identical(choice$bandwidth, numbers(curve$bandwidth)[which.min(numbers(curve$score))],
                     label = criterion)
  }
})
