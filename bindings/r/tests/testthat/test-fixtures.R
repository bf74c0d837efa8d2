# The drivers called through .C reproduce the shared fixtures bit for bit.

hex_to_double <- function(hex) {
  bytes <- as.raw(strtoi(substring(rep(hex, each = 8L), seq(1L, 15L, 2L), seq(2L, 16L, 2L)), 16L))
  readBin(bytes, "double", n = length(hex), size = 8L, endian = "big")
}
double_to_hex <- function(x) {
  bytes <- writeBin(as.double(x), raw(), size = 8L, endian = "big")
  apply(matrix(as.character(bytes), nrow = 8L), 2L, paste, collapse = "")
}

read_fixture <- function(driver) {
  cases <- list()
  for (line in readLines(file.path(fixture_dir(), paste0(driver, ".txt")))) {
    words <- strsplit(trimws(line), "[[:space:]]+")[[1L]]
    if (length(words) == 0L || startsWith(words[1L], "#") || words[1L] %in% c("driver", "end")) next
    if (words[1L] == "case") {
      cases[[words[2L]]] <- list(ints = list(), doubles = list(), outputs = list())
      current <- words[2L]
      next
    }
    values <- words[-(1:3)]
    stopifnot(length(values) == as.integer(words[3L]))
    slot <- c(int = "ints", double = "doubles", out = "outputs")[[words[1L]]]
    cases[[current]][[slot]][[words[2L]]] <- if (slot == "ints") as.integer(values) else hex_to_double(values)
  }
  cases
}

# The host call of a driver on a fixture case, with the fixture's flat arrays
# given their R shapes.
# The fixtures hold data in the core's form, where -1 is missing.
fixture_call <- function(driver, case, raw, min_support = NULL) {
  i <- case$ints
  d <- case$doubles
  columns <- if (!is.null(i$n_col)) i$n_col else i$n_var
  args <- list(coords = matrix(d$coords, ncol = 2L), data = matrix(d$data, ncol = columns))
  if (startsWith(driver, "wombling_codo")) args$n_alleles <- i$n_alleles
  if (driver == "systemic_allelic_quantit") args$trait <- i$trait
  if (startsWith(driver, "systemic_allelic_codom")) args[c("locus", "allele")] <- list(i$locus, i$allele)
  if (startsWith(driver, "systemic_allelic_dom")) args$locus <- i$locus
  if (endsWith(driver, "_rg")) args$dist <- array(d$dist, dim = c(i$n_ind, i$n_x, i$n_y))
  args <- c(args, list(grid_x = d$grid_x, grid_y = d$grid_y, bandwidth = d$bandwidth,
                       mask = matrix(d$mask, i$n_x, i$n_y), raw = raw, min_support = min_support))
  if (!grepl("cod", driver)) args$minus_one_as_missing <- TRUE
  do.call(get(paste0("zonaris_", driver)), args)
}

drivers <- c("wombling_quantit", "wombling_aflp", "wombling_codo", "wombling_aflp_rg",
             "wombling_codo_rg", "systemic_allelic_quantit", "systemic_allelic_codom",
             "systemic_allelic_dom", "systemic_allelic_codom_rg", "systemic_allelic_dom_rg")

# Dominant scores other than 0, 1 and -1, which the core counts as neither
# band state, are refused by the hosts.
refused <- function(driver, case) {
  (grepl("aflp", driver) || grepl("_dom", driver)) && !all(case$doubles$data %in% c(0, 1, -1))
}

test_that("the drivers reproduce the shared fixtures bit for bit", {
for (driver in drivers) {
  for (name in names(cases <- read_fixture(driver))) {
    case <- cases[[name]]
    what <- paste0(driver, "/", name)
    if (refused(driver, case)) {
      check_error(fixture_call(driver, case, raw = TRUE), "data", paste(what, "refused"))
      next
    }
    raw <- fixture_call(driver, case, raw = TRUE)
    check(identical(names(raw), names(case$outputs)), paste(what, "surface names"))
    for (s in names(case$outputs)) {
      check(identical(dim(raw[[s]]), c(case$ints$n_x, case$ints$n_y)), paste(what, s, "is n_x x n_y"))
      check(identical(double_to_hex(raw[[s]]), double_to_hex(case$outputs[[s]])), paste(what, s, "bits"))
    }

    # The mapped view, thresholds off (the fixtures' samples are small): the
    # core's values where the status is 0, NA elsewhere; status 1 exactly
    # outside the mask, 3 exactly where the value is not finite, 2 only where
    # every weight underflowed (no fixture cell fails a stage).
    view <- fixture_call(driver, case, raw = FALSE, min_support = c(sites = 0, rcond = 0))
    admitted <- case$doubles$mask %in% 1
    pairs <- if (is.null(view$present)) list(list(view, "magnitude", "angle")) else
      list(list(view$present, "magnitude_1", "angle_1"), list(view$absent, "magnitude_0", "angle_0"))
    for (p in pairs) {
      surface <- p[[1L]]
      status <- as.vector(surface$status)
      finite <- is.finite(case$outputs[[p[[2L]]]]) & is.finite(case$outputs[[p[[3L]]]])
      value <- status == 0L
      check(identical(status == 1L, !admitted), paste(what, "status 1 outside the mask"))
      check(identical(status == 3L, admitted & !finite), paste(what, "status 3 where not finite"))
      check(all(status[admitted & finite] %in% c(0L, 2L)) && any(value), paste(what, "values kept"))
      check(identical(double_to_hex(surface$magnitude[value]),
                      double_to_hex(case$outputs[[p[[2L]]]][value])), paste(what, "magnitude values"))
      check(identical(double_to_hex(surface$angle[value]),
                      double_to_hex(case$outputs[[p[[3L]]]][value])), paste(what, "angle values"))
      check(all(is.na(surface$magnitude[!value])) && all(is.na(surface$angle[!value])),
            paste(what, "NA wherever the status is not 0"))
    }
  }
}
})
