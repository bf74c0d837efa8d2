# plot() draws what the command line's picture draws; its record says what.

test_that("a tested map has a colour bar, a legend, both outlines and the bandwidth in its title", {
  data(zonaris_sample)
  t <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 19, cells = 30, threads = 1,
                        null = "concordance")
  path <- tempfile(fileext = ".png")
  grDevices::png(path, width = 900, height = 600)
  record <- plot(t, groups = rep(c("west", "east"), length.out = nrow(t$coords)))
  grDevices::dev.off()
  expect_true(file.size(path) > 0)
  expect_match(record$title, "bandwidth 10")
  expect_match(record$title, "19 replicates of the concordance null")
  expect_identical(record$colour_bar$label, "studentised statistic z")
  l <- t$layers[[1L]]
  expect_equal(record$colour_bar$range, range(l$z[l$status == 0L]))
  expect_true(all(c("not significant", "q < 0.05", "p_fwer < 0.05", "west", "east") %in% record$legend$label))
  # The two outlines differ in weight and dash, as the legend draws them.
  expect_false(identical(record$outlines$q$lty, record$outlines$p_fwer$lty))
  expect_gt(record$outlines$p_fwer$lwd, record$outlines$q$lwd)

  # The sample beats every permutation: its global p is the floor 1/(m+1), a bound.
  expect_output(print(t), "global p <= 0.05", fixed = TRUE)
  # The Monte Carlo error, as the command line gives it in run.json.
  mc <- t$permutation$monte_carlo
  expect_equal(mc$se_at_alpha, sqrt(0.05 * 0.95 / 19))
  expect_equal(mc$significant_cells, sum(t$layers[[1L]]$p_fwer < 0.05, na.rm = TRUE))
  expect_true(mc$share_se >= 0)
  expect_output(print(t), "Monte Carlo standard error", fixed = TRUE)
  grDevices::png(path)
  null <- plot(t, what = "null")
  grDevices::dev.off()
  expect_equal(null$observed, t$permutation$observed_maximum)
  expect_match(null$legend$label, "global p")
})

test_that("an untested map has no outlines and a bandwidth choice draws its curve", {
  data(zonaris_sample)
  s <- wombling(zonaris_sample, bandwidth = 10, cells = 30, threads = 1)
  path <- tempfile(fileext = ".png")
  grDevices::png(path)
  record <- plot(s, points = FALSE)
  expect_length(record$outlines, 0L)
  expect_false(any(grepl("<", record$legend$label)))
  expect_error(plot(s, what = "null"), "no permutation test")
  choice <- choose_bandwidth(zonaris_sample, threads = 1)
  curve <- plot(choice)
  grDevices::dev.off()
  expect_match(curve$title, "chosen")
  expect_true(curve$flat_range[1L] <= choice$bandwidth && choice$bandwidth <= curve$flat_range[2L])
  # The library's rule: flat from about 10 to 31 on this sample, as the command line says.
  expect_true(curve$flat_range[1L] > 10 && curve$flat_range[1L] < 11)
  expect_true(curve$flat_range[2L] > 30 && curve$flat_range[2L] < 32)
})

test_that("autoplot() gives the map as a ggplot with its title, colour bar and outlines", {
  skip_if_not_installed("ggplot2")
  data(zonaris_sample)
  t <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 99, cells = 30,
                        threads = 1, progress = FALSE)
  p <- ggplot2::autoplot(t)
  expect_s3_class(p, "ggplot")
  expect_match(p$labels$title, "bandwidth 10")
  built <- ggplot2::ggplot_build(p)
  expect_true(any(vapply(p$layers, function(l) inherits(l$geom, "GeomContour"), logical(1))))
  expect_equal(p$scales$get_scales("fill")$name, "studentised statistic z")
  expect_true(length(built$data) >= 3L)
})
