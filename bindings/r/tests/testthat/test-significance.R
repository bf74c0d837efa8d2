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
  expect_error(permutation_test(zonaris_sample, bandwidth = 10, permutations = 9, null = "free",
                                strata = 1:3), "^strata: ")
  s <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 9, null = "free",
                        strata = ifelse(zonaris_sample$x > 50, "east", "west"))
  expect_true(s$permutation$stratified)
  grDevices::pdf(NULL)
  plot(a)
  grDevices::dev.off()
})

test_that("the package's version is the compiled library's", {
  expect_identical(zonaris_version(), as.character(utils::packageVersion("zonaris")))
})

test_that("the free null is the default; the concordance null is the same for any thread count, and refused where it is not defined", {
  a <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 19, cells = 30, threads = 1,
                        null = "concordance")
  b <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 19, cells = 30, threads = 3,
                        null = "concordance")
  free <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 19, cells = 30)
  expect_identical(free$permutation$null, "free")
  expect_identical(a$permutation$null, "concordance")
  expect_identical(a$permutation$generator, "splitmix64-torus-v1")
  expect_identical(free$permutation$generator, "splitmix64-fisher-yates-v1")
  expect_identical(a$layers, b$layers)
  expect_false(identical(a$layers$systemic$z, free$layers$systemic$z))
  one <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 9, cells = 10, locus = "L1",
                          allele = "108")
  expect_identical(one$permutation$null, "free")
  expect_error(permutation_test(zonaris_sample, bandwidth = 10, permutations = 9, null = "smooth"),
               "^null: must be")
  expect_error(permutation_test(zonaris_sample, bandwidth = 10, permutations = 9, strata = rep(1, 198),
                                null = "concordance"),
               "^strata: restrict the free permutation only")
  expect_error(permutation_test(zonaris_sample, bandwidth = 10, permutations = 9, cells = 10,
                                null = "concordance", locus = "L1", allele = "108"),
               "^null: the concordance null needs")
})
