# wombling(): boundary surfaces of a table of individuals, and the methods
# of its result.

.zn_status_names <- c("0" = "value", "1" = "outside the mask", "2" = "unsupported",
                      "3" = "not finite", "-1" = "stage 1 failed", "-2" = "stage 2 failed",
                      "-3" = "stage 3 failed", "-4" = "stage 4 failed", "-5" = "stage 5 failed",
                      "-6" = "stage 6 failed")

.zn_variable_index <- function(names, value, what) {
  if (is.character(value)) {
    if (value %in% names) return(match(value, names))
    number <- suppressWarnings(as.integer(value))
    if (is.na(number)) .zn_fail(what, sprintf("no %s '%s' (there are: %s)", what, value, paste(names, collapse = ", ")))
    value <- number
  }
  number <- .zn_integer(what, value, 1L)
  if (number > length(names)) .zn_fail(what, sprintf("%s %d is outside 1..%d", what, number, length(names)))
  number
}

# c(analysis, variable, allele code) and the layer names, as zonaris-map names its files.
.zn_selection <- function(s, trait, locus, allele) {
  if (s$kind == "quantitative") {
    if (!is.null(locus) || !is.null(allele)) .zn_fail("locus", "quantitative data have traits: use trait")
    if (is.null(trait)) return(list(selection = c(0L, 0L, 0L), names = .zn_layer_name(0L)))
    v <- .zn_variable_index(s$variables, trait, "trait")
    return(list(selection = c(1L, v, 0L), names = .zn_layer_name(1L, s$variables[v])))
  }
  if (!is.null(trait)) .zn_fail("trait", sprintf("%s data have loci: use locus", s$kind))
  if (is.null(locus)) {
    if (!is.null(allele)) .zn_fail("allele", "an allele needs its locus")
    return(list(selection = c(0L, 0L, 0L), names = .zn_layer_name(0L)))
  }
  v <- .zn_variable_index(s$variables, locus, "locus")
  name <- s$variables[v]
  if (s$kind == "dominant") {
    if (!is.null(allele)) .zn_fail("allele", "dominant loci have no alleles")
    return(list(selection = c(1L, v, 0L), names = c(.zn_layer_name(3L, name), .zn_layer_name(4L, name))))
  }
  if (is.null(allele)) .zn_fail("allele", sprintf("give the allele of locus '%s' to map", name))
  loc <- s$loci[[v]]
  key <- .zn_allele_label(loc, allele)
  if (is.na(key)) {
    .zn_fail("allele", sprintf("locus '%s' has no allele '%s' (it has: %s)", name, allele, paste(loc$labels, collapse = ", ")))
  }
  list(selection = c(1L, v, loc$first_code - 1L + match(key, loc$labels)),
       names = .zn_layer_name(2L, name, key))
}

# What every analysis of a table shares: the coded samples, the variable
# mapped, the grid, the mask and the map's settings.
.zn_prepare <- function(x, kind, trait, locus, allele, grid_x, grid_y, cells, step, margin, mask,
                        min_support, threads, crs, ...) {
  s <- zonaris_samples(x, kind = kind, ...)
  sel <- .zn_selection(s, trait, locus, allele)
  samples <- .zn_samples(s$kind, s$coords, s$data, s$n_alleles, s$minus_one_as_missing)
  .zn_check(samples)
  if (is.null(grid_x) != is.null(grid_y)) .zn_fail("grid_x", "grid_x and grid_y go together")
  if (is.null(grid_x)) {
    g <- zonaris_grid(s$coords, cells = cells, step = step, margin = margin)
  } else {
    if (!is.null(cells) || !is.null(step) || !is.null(margin)) {
      .zn_fail("grid_x", "an explicit grid cannot be combined with cells, step or margin")
    }
    g <- list(x = .zn_vector("grid_x", grid_x), y = .zn_vector("grid_y", grid_y))
  }
  list(s = s, sel = sel, samples = samples, grid_x = g$x, grid_y = g$y,
       mask = .zn_make_mask(mask, s$coords, g$x, g$y), dist = NULL,
       thresholds = .zn_thresholds(min_support), threads = .zn_threads(threads),
       names = c(n_col = "data", n_ind = "coords",
                 variable = if (s$kind == "quantitative") "trait" else "locus"),
       crs = if (is.null(crs)) attr(x, "crs") else .zn_crs(crs))
}

# A CRS label for the rasters: the packages do not reproject; the coordinates
# must already be in it.
.zn_crs <- function(crs) {
  if (!is.character(crs) || length(crs) != 1L || is.na(crs)) .zn_fail("crs", "must be one string, such as \"EPSG:32633\"")
  crs
}

# The bandwidth given, or the one choose_bandwidth() finds for "cv" or "aicc".
.zn_chosen_bandwidth <- function(p, bandwidth, trait, locus, allele, min_support, threads,
                                 progress = FALSE) {
  if (!is.character(bandwidth)) return(list(bandwidth = .zn_bandwidth(bandwidth), choice = NULL))
  choice <- choose_bandwidth(p$s, criterion = bandwidth, trait = trait, locus = locus, allele = allele,
                             min_support = min_support, threads = threads, progress = progress)
  if (choice$flag != "optimum") {
    .zn_fail("bandwidth", sprintf("no %s optimum: the best score lies %s of the range searched (%s .. %s); give a bandwidth, or a wider range to choose_bandwidth()",
                                  choice$criterion, choice$flag, format(choice$lower, digits = 6),
                                  format(choice$upper, digits = 6)))
  }
  list(bandwidth = choice$bandwidth, choice = choice)
}

.zn_result <- function(p, out, bandwidth, choice, significance = list()) {
  measures <- if (!is.null(out$n_eff)) out[c("n_eff", "sites_eff", "rcond")] else list()
  layers <- list()
  layers[[p$sel$names[1L]]] <- c(out[c("magnitude", "angle", "status")], measures, significance,
                                 out["noise_scaled"])
  if (length(p$sel$names) == 2L) {
    layers[[p$sel$names[2L]]] <- c(list(magnitude = out$magnitude_absent, angle = out$angle_absent,
                                        status = out$status), measures,
                                   list(noise_scaled = out$noise_scaled_absent))
  }
  structure(list(kind = p$s$kind, bandwidth = bandwidth, bandwidth_choice = choice,
                 grid_x = p$grid_x, grid_y = p$grid_y, mask = p$mask, coords = p$s$coords,
                 layers = layers, permutation = NULL, crs = p$crs),
            class = "zonaris_wombling")
}

wombling <- function(x, bandwidth, kind = NULL, trait = NULL, locus = NULL, allele = NULL,
                     grid_x = NULL, grid_y = NULL, cells = NULL, step = NULL, margin = NULL,
                     mask = "hull", min_support = NULL, support = FALSE, threads = 0L, crs = NULL,
                     progress = interactive(), ...) {
  p <- .zn_prepare(x, kind, trait, locus, allele, grid_x, grid_y, cells, step, margin, mask,
                   min_support, threads, crs, ...)
  p$threads <- .zn_threads(threads, progress)
  h <- .zn_chosen_bandwidth(p, bandwidth, trait, locus, allele, min_support, threads, progress)
  p$bandwidth <- h$bandwidth
  out <- .zn_map(p, p$samples, p$sel$selection, dominant = length(p$sel$names) == 2L,
                 support = isTRUE(support))
  .zn_result(p, out, h$bandwidth, h$choice)
}

print.zonaris_wombling <- function(x, ...) {
  cat(sprintf("zonaris %s wombling, bandwidth %s, %d individuals, grid %d x %d\n", x$kind,
              format(x$bandwidth, digits = 6), nrow(x$coords), length(x$grid_x), length(x$grid_y)))
  if (!is.null(x$bandwidth_choice)) {
    c <- x$bandwidth_choice
    cat(sprintf("  bandwidth chosen by %s over %s .. %s (%d sites)\n", c$criterion,
                format(c$lower, digits = 6), format(c$upper, digits = 6), c$n_sites))
  }
  if (!is.null(x$permutation)) {
    p <- x$permutation
    # No p falls below 1/(m+1): at that floor it is a bound, not an estimate.
    floor <- p$global_p <= 1 / (p$permutations + 1)
    cat(sprintf("  %d replicates of the %s null (seed %s, %s): global p %s%s\n", p$permutations,
                p$null, format(p$seed), p$generator, if (floor) "<= " else "", format(p$global_p, digits = 4)))
    mc <- p$monte_carlo
    if (!is.null(mc) && mc$tested_cells > 0) {
      cat(sprintf("  %s%% of the tested cells with p_fwer < %s%s; %d cells within two standard errors (%s) of alpha\n",
                  format(100 * mc$significant_cells / mc$tested_cells, digits = 3), format(mc$alpha),
                  if (is.na(mc$share_se)) "" else sprintf(", Monte Carlo standard error %s points", format(100 * mc$share_se, digits = 2)),
                  as.integer(mc$cells_near_alpha), format(mc$se_at_alpha, digits = 2)))
    }
    if (!is.null(p$boundaries)) cat(.zn_boundary_lines(p$boundaries, p$permutations), sep = "\n")
  }
  for (name in names(x$layers)) {
    status <- x$layers[[name]]$status
    counts <- table(factor(status, levels = sort(unique(as.vector(status)))))
    labels <- .zn_status_names[names(counts)]
    labels[is.na(labels)] <- paste("status", names(counts)[is.na(labels)])
    cat(sprintf("  %s: %s\n", name, paste(counts, labels, collapse = ", ")))
    if (!is.null(x$layers[[name]]$p_fwer)) {
      tested <- is.finite(x$layers[[name]]$p_fwer)
      # Below alpha, as the command line counts and outlines them.
      cat(sprintf("    %d of %d tested cells with p_fwer < 0.05\n",
                  sum(x$layers[[name]]$p_fwer[tested] < 0.05), sum(tested)))
    }
    unsupported <- sum(status == 2L)
    if (unsupported > 0L) {
      cat(sprintf("    %d cells unsupported: too few sites or a design too close to singular (min_support sets the thresholds)\n",
                  unsupported))
    }
  }
  invisible(x)
}

summary.zonaris_wombling <- function(object, ...) {
  rows <- lapply(names(object$layers), function(name) {
    l <- object$layers[[name]]
    v <- l$magnitude[l$status == 0L]
    data.frame(layer = name, cells = length(l$status), values = length(v),
               outside_mask = sum(l$status == 1L), unsupported = sum(l$status == 2L),
               not_finite = sum(l$status == 3L), failed = sum(l$status < 0L),
               min = if (length(v)) min(v) else NA_real_,
               median = if (length(v)) stats::median(v) else NA_real_,
               max = if (length(v)) max(v) else NA_real_)
  })
  structure(list(wombling = object, layers = do.call(rbind, rows)), class = "summary.zonaris_wombling")
}

print.summary.zonaris_wombling <- function(x, ...) {
  print(x$wombling)
  print(x$layers, row.names = FALSE)
  invisible(x)
}

as.data.frame.zonaris_wombling <- function(x, row.names = NULL, optional = FALSE, layer = 1L, ...) {
  l <- x$layers[[layer]]
  n_x <- length(x$grid_x)
  n_y <- length(x$grid_y)
  out <- data.frame(i = rep(seq_len(n_x) - 1L, n_y), j = rep(seq_len(n_y) - 1L, each = n_x),
                    x = rep(x$grid_x, n_y), y = rep(x$grid_y, each = n_x),
                    magnitude = as.vector(l$magnitude), angle = as.vector(l$angle),
                    status = as.vector(l$status))
  for (extra in setdiff(names(l), c("magnitude", "angle", "status"))) out[[extra]] <- as.vector(l[[extra]])
  if (!is.null(row.names)) row.names(out) <- row.names
  out
}

as_spatraster <- function(x, ...) UseMethod("as_spatraster")

as_spatraster.zonaris_wombling <- function(x, layer = NULL, ...) {
  if (!requireNamespace("terra", quietly = TRUE)) stop("as_spatraster needs the terra package", call. = FALSE)
  step_x <- diff(x$grid_x)
  step_y <- diff(x$grid_y)
  step <- if (length(step_x)) step_x[1L] else step_y[1L]
  even <- function(d) !length(d) || all(abs(d - step) <= 1e-9 * step)
  if (!length(step) || is.na(step) || !even(step_x) || !even(step_y)) {
    .zn_fail("x", "a raster needs evenly spaced grid positions with one step on both axes")
  }
  layers <- if (is.null(layer)) names(x$layers) else layer
  quantities <- list()
  for (name in layers) {
    l <- x$layers[[name]]
    for (q in names(l)) quantities[[paste(name, q, sep = "_")]] <- l[[q]]
  }
  n_x <- length(x$grid_x)
  n_y <- length(x$grid_y)
  # Rows of a raster run from north to south.
  values <- vapply(quantities, function(v) as.vector(v[, rev(seq_len(n_y)), drop = FALSE]), double(n_x * n_y))
  r <- terra::rast(nrows = n_y, ncols = n_x, nlyrs = length(quantities),
                   xmin = min(x$grid_x) - step / 2, xmax = max(x$grid_x) + step / 2,
                   ymin = min(x$grid_y) - step / 2, ymax = max(x$grid_y) + step / 2,
                   crs = if (is.null(x$crs)) "" else x$crs)
  terra::values(r) <- matrix(values, ncol = length(quantities))
  names(r) <- names(quantities)
  r
}

zonaris_version <- function() .Call(zn_version)
