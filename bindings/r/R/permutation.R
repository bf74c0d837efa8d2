# permutation_test(): is a boundary real? p, p_fwer and q surfaces.

permutation_test <- function(x, bandwidth, kind = NULL, permutations = 999L, seed = 1L,
                             null = NULL, strata = NULL, trait = NULL, locus = NULL, allele = NULL,
                             grid_x = NULL, grid_y = NULL, cells = NULL, step = NULL, margin = NULL,
                             mask = "hull", min_support = NULL, support = FALSE, threads = 0L,
                             crs = NULL, progress = interactive(), cluster_z = 3, ...) {
  # A column's name: that column gives the labels and leaves the data, as
  # zonaris-map's --strata COLUMN does.
  strata_name <- NULL
  if (is.character(strata) && length(strata) == 1L && is.data.frame(x) && strata %in% names(x)) {
    if (strata %in% list(...)$columns) {
      .zn_fail("strata", sprintf("column '%s' is in columns; the strata group the individuals and cannot be data too", strata))
    }
    strata_name <- strata
    strata <- x[[strata_name]]
    x <- x[names(x) != strata_name]
  }
  p <- .zn_prepare(x, kind, trait, locus, allele, grid_x, grid_y, cells, step, margin, mask,
                   min_support, threads, crs, ...)
  p$threads <- .zn_threads(threads, progress)
  h <- .zn_chosen_bandwidth(p, bandwidth, trait, locus, allele, min_support, threads, progress)
  m <- .zn_integer("permutations", permutations, 1L)
  if (!is.numeric(seed) || length(seed) != 1L || is.na(seed) || seed != round(seed) || seed < 0 ||
      seed >= 2^53) {
    .zn_fail("seed", "must be one whole number in 0 .. 2^53 - 1")
  }
  model <- .zn_null_model(null, !is.null(strata))
  if (!is.numeric(cluster_z) || length(cluster_z) != 1L || !is.finite(cluster_z)) {
    .zn_fail("cluster_z", "must be one finite number")
  }
  codes <- NULL
  if (!is.null(strata)) {
    if (length(strata) != nrow(p$s$coords)) {
      .zn_fail("strata", sprintf("must hold one value per individual (%d), has %d", nrow(p$s$coords),
                                 length(strata)))
    }
    codes <- .zn_table_result(.Call(zn_code_strata, .zn_text(strata)), character(), "strata")
  }
  out <- .Call(zn_permutation_test, p$samples, p$grid_x, p$grid_y, p$mask, as.integer(p$sel$selection),
               h$bandwidth, p$thresholds, p$threads, c(length(p$sel$names) == 2L, isTRUE(support)),
               c(as.double(m), as.double(seed), match(model, .zn_null_models) - 1,
                 as.double(cluster_z)), codes)
  if (!is.null(out$argument)) .zn_library_error(out, c(p$names, null_model = "null"))
  out <- .zn_na_without_value(out)
  result <- .zn_result(p, out, h$bandwidth, h$choice, out[c("p", "p_fwer", "q", "z")])
  result$permutation <- list(permutations = m, seed = seed, null = model,
                             stratified = !is.null(strata),
                             global_p = out$global_p, observed_maximum = out$observed_maximum,
                             tested_cells = out$tested_cells, generator = out$generator,
                             null_maxima = out$null_maxima,
                             monte_carlo = .zn_monte_carlo(out$p_fwer, out$null_maxima, m),
                             boundaries = list(cluster_z = cluster_z, objects = out$boundaries,
                                               variables = p$s$variables,
                                               object_of_cell = out$object_of_cell,
                                               singletons = out$boundary_counts[1L],
                                               largest_mass = out$boundary_counts[2L],
                                               largest_mass_p = out$boundary_counts[3L]))
  result
}

# The library's ZNA_NULL_* values in order.
.zn_null_models <- c("free", "concordance")

# The null a test runs: the one given, else free (zonaris-map's default).
.zn_null_model <- function(null, stratified) {
  if (!is.null(null) && !(is.character(null) && length(null) == 1L && null %in% .zn_null_models)) {
    .zn_fail("null", "must be \"free\" or \"concordance\"")
  }
  model <- if (!is.null(null)) null else "free"
  if (stratified && model != "free") {
    .zn_fail("strata", paste("restrict the free permutation only: they cannot be given with",
                             "null = \"concordance\", which keeps each locus's own spatial pattern"))
  }
  model
}

# The library's Monte Carlo error of the test at alpha, as zonaris-map's
# run.json gives it: the standard error of a p_fwer at alpha, the cells
# within two standard errors of it, and the jackknife standard error of the
# share of significant cells (NA when only the first maxima were kept).
.zn_monte_carlo <- function(p_fwer, maxima, m, alpha = 0.05) {
  every <- length(maxima) == m
  out <- .Call(zn_monte_carlo, as.double(p_fwer), if (every) as.double(maxima) else NULL,
               as.double(m), alpha)
  if (is.list(out)) .zn_library_error(out)
  list(alpha = alpha, se_at_alpha = out[1L], cells_near_alpha = out[2L], tested_cells = out[3L],
       significant_cells = out[4L], share_se = out[5L])
}
