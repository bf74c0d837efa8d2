# Runs the R host tests: Rscript --vanilla tests/hosts/r/run_tests.R
# ZONARIS_LIBRARY names the library (default: build/src/zonaris.so of this
# tree); ZONARIS_R_SOURCE the bindings file (default: bindings/r/zonaris.R).
here <- local({
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  dirname(normalizePath(file))
})
root <- normalizePath(file.path(here, "..", "..", ".."))
source(Sys.getenv("ZONARIS_R_SOURCE", file.path(root, "bindings", "r", "zonaris.R")))
zonaris_load()

failures <- 0L
check <- function(ok, what) {
  if (!isTRUE(ok)) {
    failures <<- failures + 1L
    cat("FAIL:", what, "\n")
  }
}
# The call must stop with an R error whose message starts with "<arg>: ".
check_error <- function(expr, arg, what) {
  message <- tryCatch({ force(expr); NULL }, error = function(e) conditionMessage(e))
  check(!is.null(message) && startsWith(message, paste0(arg, ": ")),
        sprintf("%s: expected an error naming '%s', got %s", what, arg,
                if (is.null(message)) "no error" else sprintf("'%s'", message)))
}

fixture_dir <- Sys.getenv("ZONARIS_FIXTURE_DIR", file.path(root, "tests", "fixtures", "data"))
for (file in c("test_fixtures.R", "test_least_squares.R", "test_arguments.R")) {
  before <- failures
  sys.source(file.path(here, file), envir = new.env(parent = globalenv()))
  cat(sprintf("%-24s %s\n", file, if (failures == before) "ok" else "FAILED"))
}
if (failures > 0L) {
  cat(failures, "check(s) failed\n")
  quit(status = 1L)
}
