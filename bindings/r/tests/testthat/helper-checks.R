# check() and check_error() over testthat: the tests are tables of cases, each
# named by `what`.
check <- function(ok, what) expect_true(isTRUE(ok), label = what)

# The call must stop with an error whose message starts with "<arg>: ".
check_error <- function(expr, arg, what) {
  message <- tryCatch({ force(expr); NULL }, error = function(e) conditionMessage(e))
  expect_true(!is.null(message) && startsWith(message, paste0(arg, ": ")),
              label = sprintf("%s: expected an error naming '%s', got %s", what, arg,
                              if (is.null(message)) "no error" else sprintf("'%s'", message)))
}

# The repository's files, when the tests run from it (scripts/test sets
# ZONARIS_SOURCE_DIR); tests that need them are skipped elsewhere.
source_file <- function(...) {
  root <- Sys.getenv("ZONARIS_SOURCE_DIR")
  path <- file.path(root, ...)
  if (!nzchar(root) || !file.exists(path)) skip(paste("needs the repository's", file.path(...)))
  path
}

fixture_dir <- function() dirname(source_file("tests", "fixtures", "data", "wombling_quantit.txt"))

zonaris_internal <- function(name) get(name, envir = asNamespace("zonaris"))
