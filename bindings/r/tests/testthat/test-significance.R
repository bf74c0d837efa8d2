# choose_bandwidth() and permutation_test(): the analysis library's results
# reach the user whole, and the same for any thread count.

test_that("the issue's example chooses its bandwidth and plots", {
  data(zonaris_sample)
  s <- wombling(zonaris_sample, bandwidth = "cv")
  choice <- s$bandwidth_choice
  expect_identical(choice$flag, "optimum")
  expect_true(choice$lower < s$bandwidth && s$bandwidth < choice$upper)
  best <- choice$evaluations$score[which.min(abs(choice$evaluations$at - s$bandwidth))]
  expect_identical(best, min(choice$evaluations$score))
  expect_output(print(s), "chosen by cv")
  grDevices::pdf(NULL)
  plot(s)
  grDevices::dev.off()
})

test_that("the choice does not depend on threads, and an end of the range is no choice", {
  data(zonaris_sample)
  one <- choose_bandwidth(zonaris_sample, criterion = "aicc", threads = 1L)
  four <- choose_bandwidth(zonaris_sample, criterion = "aicc", threads = 4L)
  expect_identical(one, four)
  end <- choose_bandwidth(zonaris_sample, lower = 40, upper = 60)
  expect_false(end$flag == "optimum")
  expect_true(is.na(end$bandwidth))
  # One allele of this sample predicts best from the widest kernel: no value.
  expect_error(wombling(zonaris_sample, bandwidth = "cv", locus = "L1", allele = "108", cells = 20),
               "^bandwidth: no cv optimum: the best score lies at the upper end")
  expect_error(choose_bandwidth(zonaris_sample, criterion = "gcv"), "^criterion: ")
  expect_error(choose_bandwidth(zonaris_sample, leave_out = "pair"), "^leave_out: ")
  expect_error(choose_bandwidth(zonaris_sample, lower = -1), "^lower: ")
})

test_that("permutation surfaces: the map's values, p in (0, 1], the same bits for any threads", {
  data(zonaris_sample)
  plain <- wombling(zonaris_sample, bandwidth = 10)
  a <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 49L, seed = 7, threads = 1L)
  b <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 49L, seed = 7, threads = 3L)
  expect_identical(a$layers$systemic$magnitude, plain$layers$systemic$magnitude)
  expect_identical(a$layers, b$layers)
  value <- a$layers$systemic$status == 0L
  for (name in c("p", "p_fwer", "q")) {
    v <- a$layers$systemic[[name]]
    expect_true(all(is.na(v[!value])) && all(v[value] > 0 & v[value] <= 1), label = name)
  }
  expect_true(all(is.na(a$layers$systemic$z[!value])) && all(is.finite(a$layers$systemic$z[value])))
  expect_true(all(a$layers$systemic$p[value] >= 1 / 50))
  expect_equal(a$permutation$tested_cells, sum(value))
  expect_length(a$permutation$null_maxima, 49L)
  expect_true(all(c("p", "p_fwer", "q", "z") %in% names(as.data.frame(a))))
  expect_error(permutation_test(zonaris_sample, bandwidth = 10, permutations = 9, strata = 1:3), "^strata: ")
  s <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 9,
                        strata = ifelse(zonaris_sample$x > 50, "east", "west"))
  expect_true(s$permutation$stratified)
  grDevices::pdf(NULL)
  plot(a)
  grDevices::dev.off()
})

test_that("the package's version is the compiled library's", {
  expect_identical(zonaris_version(), as.character(utils::packageVersion("zonaris")))
})
