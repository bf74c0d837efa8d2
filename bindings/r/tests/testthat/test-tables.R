# The table rules through the R host: the shared case file (read by the C++
# and Python tests too), R's wording of a refused cell (the 1-based row and
# the column's name), factor coordinates, strata and standardised traits.

read_cases <- function() {
  lines <- readLines(source_file("tests", "fixtures", "tables", "cases.tsv"), encoding = "UTF-8")
  lines <- lines[nzchar(lines) & !startsWith(lines, "#")]
  lapply(strsplit(lines, "\t", fixed = TRUE), function(f) {
    rows <- strsplit(strsplit(f[5L], "|", fixed = TRUE)[[1L]], ",", fixed = TRUE)
    # strsplit drops a trailing empty cell: put it back.
    header <- strsplit(f[4L], ",", fixed = TRUE)[[1L]]
    rows <- lapply(rows, function(r) c(r, rep("", length(header) - length(r))))
    list(name = f[1L], kind = f[2L], layout = f[3L], header = header, rows = rows, expected = f[6L])
  })
}

case_table <- function(case) {
  n <- length(case$rows)
  table <- data.frame(x = seq_len(n) - 1, y = (seq_len(n) - 1)^2)
  for (c in seq_along(case$header)) {
    table[[case$header[c]]] <- vapply(case$rows, `[`, "", c)
  }
  table
}

test_that("every case of the shared table file reads as the library's rule says", {
  for (case in read_cases()) {
    table <- case_table(case)
    read <- function() {
      if (case$kind == "codominant") zonaris_samples(table, kind = case$kind, genotypes = case$layout)
      else zonaris_samples(table, kind = case$kind)
    }
    if (startsWith(case$expected, "refused")) {
      f <- strsplit(case$expected, " ", fixed = TRUE)[[1L]]
      row <- as.integer(f[3L])
      column <- as.integer(f[4L])
      where <- paste0(if (row >= 0L) sprintf("row %d, ", row + 1L) else "",
                      sprintf("column '%s'", case$header[column + 1L]))
      message <- tryCatch({ read(); "no error" }, error = function(e) conditionMessage(e))
      expect_true(startsWith(message, paste0("data: ", where, ": ")),
                  label = sprintf("%s: %s", case$name, message))
    } else {
      rows <- strsplit(strsplit(case$expected, "|", fixed = TRUE)[[1L]], ",", fixed = TRUE)
      expected <- do.call(rbind, lapply(rows, function(r) suppressWarnings(as.double(r))))
      got <- unname(read()$data)
      expect_identical(is.na(got), is.na(expected), label = case$name)
      expect_identical(got[!is.na(got)], expected[!is.na(expected)], label = case$name)
    }
  }
})

test_that("factor coordinates are refused, not read by their level codes", {
  table <- data.frame(x = factor(c("10.5", "2", "30")), y = c(0, 1, 2), t = c(1, 2, 4))
  check_error(zonaris_samples(table, kind = "quantitative"), "x", "a factor x")
  message <- tryCatch(zonaris_samples(table, kind = "quantitative"), error = conditionMessage)
  expect_match(message, "column 'x' is a factor")
  text <- data.frame(x = c("10.5", "2", "1e400"), y = c(0, 1, 2), t = c(1, 2, 4))
  message <- tryCatch(zonaris_samples(text, kind = "quantitative"), error = conditionMessage)
  expect_match(message, "^x: row 3, column 'x': coordinate '1e400' is too large", perl = TRUE)
})

test_that("strata are refused as the command line refuses them, or name a column", {
  table <- utils::read.csv(source_file("examples", "codominant.csv"), stringsAsFactors = FALSE)
  n <- nrow(table)
  test <- function(strata, ...) {
    permutation_test(table, bandwidth = 10, kind = "codominant", ignore = "id", permutations = 9L,
                     null = "free", strata = strata, ...)
  }
  for (bad in list(seq_len(n), rep("", n), c(rep("a", n - 1L), NA))) {
    check_error(test(bad), "strata", "refused strata")
  }
  message <- tryCatch(test(rep("", n)), error = conditionMessage)
  expect_match(message, "^strata: row 1: the stratum is missing")
  expect_match(tryCatch(test(seq_len(n)), error = conditionMessage), "a stratum of its own")
  table$region <- ifelse(table$x > 50, "east", "west")
  by_name <- test("region")
  by_labels <- permutation_test(table[names(table) != "region"], bandwidth = 10, kind = "codominant",
                                ignore = "id", permutations = 9L, null = "free",
                                strata = table$region)
  expect_identical(by_name$layers$systemic$p, by_labels$layers$systemic$p)
})

test_that("standardised traits have mean 0 and standard deviation 1", {
  table <- utils::read.csv(source_file("examples", "quantitative.csv"))
  s <- zonaris_samples(table, kind = "quantitative", ignore = "id", standardise = TRUE)
  raw <- as.matrix(table[setdiff(names(table), c("id", "x", "y"))])
  expected <- scale(raw)
  expect_equal(unname(s$data), unname(expected[, ]), tolerance = 1e-12, ignore_attr = TRUE)
  table$wing <- 5
  message <- tryCatch(zonaris_samples(table, kind = "quantitative", ignore = "id", standardise = TRUE),
                      error = conditionMessage)
  expect_match(message, "^standardise: column 'wing': the trait has standard deviation 0")
})
