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
  for (line in readLines(file.path(fixture_dir, paste0(driver, ".txt")))) {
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
fixture_call <- function(driver, case, raw) {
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
                       mask = matrix(d$mask, i$n_x, i$n_y), raw = raw))
  do.call(get(paste0("zonaris_", driver)), args)
}

drivers <- c("wombling_quantit", "wombling_aflp", "wombling_codo", "wombling_aflp_rg",
             "wombling_codo_rg", "systemic_allelic_quantit", "systemic_allelic_codom",
             "systemic_allelic_dom", "systemic_allelic_codom_rg", "systemic_allelic_dom_rg")

for (driver in drivers) {
  for (name in names(cases <- read_fixture(driver))) {
    case <- cases[[name]]
    what <- paste0(driver, "/", name)
    raw <- fixture_call(driver, case, raw = TRUE)
    check(identical(names(raw), names(case$outputs)), paste(what, "surface names"))
    for (s in names(case$outputs)) {
      check(identical(dim(raw[[s]]), c(case$ints$n_x, case$ints$n_y)), paste(what, s, "is n_x x n_y"))
      check(identical(double_to_hex(raw[[s]]), double_to_hex(case$outputs[[s]])), paste(what, s, "bits"))
    }

    # The split view: the library's values where the mask admits a cell, NA
    # and ZONARIS_OUTSIDE_MASK elsewhere (no fixture cell fails).
    view <- fixture_call(driver, case, raw = FALSE)
    admitted <- case$doubles$mask == 1
    pairs <- if (is.null(view$present)) list(list(view, "magnitude", "angle")) else
      list(list(view$present, "magnitude_1", "angle_1"), list(view$absent, "magnitude_0", "angle_0"))
    for (p in pairs) {
      surface <- p[[1L]]
      check(identical(as.vector(surface$status), ifelse(admitted, 0L, ZONARIS_OUTSIDE_MASK)),
            paste(what, "status"))
      check(identical(double_to_hex(surface$magnitude[admitted]),
                      double_to_hex(case$outputs[[p[[2L]]]][admitted])), paste(what, "magnitude values"))
      check(identical(double_to_hex(surface$angle[admitted]),
                      double_to_hex(case$outputs[[p[[3L]]]][admitted])), paste(what, "angle values"))
      check(all(is.na(surface$magnitude[!admitted])) && all(is.na(surface$angle[!admitted])),
            paste(what, "NA outside the mask"))
    }
  }
}

# The library fails a cell only when it cannot allocate, which a host test
# cannot provoke; the status rule is checked on a hand-made raw surface.
g <- list(n_x = 2L, n_y = 2L, mask = c(1, 0, 1, 1))
split <- .zn_split(g, c(0.5, 7, -3, -6), c(0.25, 9, 9, 9), .zn_status(g, c(0.5, 7, -3, -6)))
check(identical(as.vector(split$status), c(0L, ZONARIS_OUTSIDE_MASK, -3L, -6L)), "result codes to status")
check(identical(as.vector(split$magnitude), c(0.5, NA, NA, NA)), "result codes leave the values")
check(identical(as.vector(split$angle), c(0.25, NA, NA, NA)), "failed cells have no angle")
