# choose_bandwidth(): the kernel bandwidth that predicts the data best.

.zn_criteria <- c(cv = 0L, aicc = 1L)
.zn_leave_out <- c(site = 0L, individual = 1L)
.zn_bandwidth_flags <- c("optimum", "at the lower end", "at the upper end", "none supported")

choose_bandwidth <- function(x, kind = NULL, criterion = "cv", leave_out = "site", trait = NULL,
                             locus = NULL, allele = NULL, lower = NULL, upper = NULL,
                             min_support = NULL, threads = 0L, progress = interactive(), ...) {
  if (!is.character(criterion) || length(criterion) != 1L || !criterion %in% names(.zn_criteria)) {
    .zn_fail("criterion", "must be \"cv\" or \"aicc\"")
  }
  if (!is.character(leave_out) || length(leave_out) != 1L || !leave_out %in% names(.zn_leave_out)) {
    .zn_fail("leave_out", "must be \"site\" or \"individual\"")
  }
  s <- zonaris_samples(x, kind = kind, ...)
  sel <- .zn_selection(s, trait, locus, allele)
  samples <- .zn_samples(s$kind, s$coords, s$data, s$n_alleles, s$minus_one_as_missing)
  range <- c(if (is.null(lower)) 0 else .zn_bandwidth_like("lower", lower),
             if (is.null(upper)) 0 else .zn_bandwidth_like("upper", upper))
  out <- .Call(zn_choose_bandwidth, samples,
               as.integer(c(.zn_criteria[[criterion]], .zn_leave_out[[leave_out]], sel$selection)),
               range, .zn_thresholds(min_support), .zn_threads(threads, progress))
  if (!is.null(out$argument)) {
    .zn_library_error(out, c(n_col = "data", n_ind = "coords",
                             variable = if (s$kind == "quantitative") "trait" else "locus"))
  }
  evaluations <- as.data.frame(out$evaluations)
  names(evaluations) <- c("at", "score", "unsupported", "trace")
  flag <- .zn_bandwidth_flags[out$flag + 1L]
  structure(list(bandwidth = if (flag == "optimum") out$value else NA_real_, flag = flag,
                 criterion = criterion, leave_out = leave_out, n_sites = out$n_sites,
                 lower = out$lower, upper = out$upper, evaluations = evaluations),
            class = "zonaris_bandwidth")
}

print.zonaris_bandwidth <- function(x, ...) {
  cat(sprintf("zonaris bandwidth by %s (%s left out): %s\n", x$criterion, x$leave_out,
              if (x$flag == "optimum") format(x$bandwidth, digits = 6) else paste("none,", x$flag)))
  cat(sprintf("  searched %s .. %s over %d sites, %d evaluations\n", format(x$lower, digits = 6),
              format(x$upper, digits = 6), x$n_sites, nrow(x$evaluations)))
  invisible(x)
}
