# progress = TRUE: a text bar on the console to the end of the work.

test_that("progress = TRUE draws a text bar to the end, and FALSE draws none", {
  data(zonaris_sample)
  bar <- capture.output(permutation_test(zonaris_sample, bandwidth = 10, permutations = 9,
                                         cells = 20, threads = 1, progress = TRUE), type = "message")
  expect_match(paste(bar, collapse = "\n"), "100%", fixed = TRUE)
  quiet <- capture.output(wombling(zonaris_sample, bandwidth = 10, cells = 20, threads = 1,
                                   progress = FALSE), type = "message")
  expect_length(quiet, 0L)
  expect_error(wombling(zonaris_sample, bandwidth = 10, progress = NA), "progress")
})
