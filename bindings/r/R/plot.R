# plot() of a result, of a bandwidth choice and of a test's null: what the
# command line's pictures show, in base graphics. Each returns, invisibly, a
# record of what it drew (title, colour bar, legend, outline styles), which
# the tests check instead of pixels.

# The command line's colours: cells without a value, and the outlines.
.zn_colours <- c(unsupported = "#A0A0A0", not_finite = "#FF7F0E", failed = "#D62728",
                 q = "#000000", p_fwer = "#E7298A")
.zn_outline_styles <- list(q = list(col = "#000000", lty = "solid", lwd = 1.2),
                           p_fwer = list(col = "#E7298A", lty = "42", lwd = 2.6))

# What a layer's map colours, as zonaris-map's pictures do: the studentised
# statistic of a tested layer, else the noise-scaled magnitude, both
# comparable across the map where the raw magnitude, noisiest at the
# samples' edge, is not.
.zn_shown <- function(l) {
  if (!is.null(l$z)) list(quantity = "z", label = "studentised statistic z")
  else list(quantity = "noise_scaled", label = "noise-scaled magnitude")
}

# A colour washed out towards white, as the command line mutes the cells that
# the test does not find significant.
.zn_muted <- function(colours) {
  v <- grDevices::col2rgb(colours) / 255
  grDevices::rgb(0.35 * v[1L, ] + 0.65, 0.35 * v[2L, ] + 0.65, 0.35 * v[3L, ] + 0.65)
}

.zn_plot_record <- function(...) structure(list(...), class = "zonaris_plot_record")

print.zonaris_plot_record <- function(x, ...) {
  cat(sprintf("zonaris plot: %s\n", x$title))
  if (!is.null(x$colour_bar)) {
    cat(sprintf("  colour bar: %s, %s .. %s\n", x$colour_bar$label,
                format(x$colour_bar$range[1L], digits = 4), format(x$colour_bar$range[2L], digits = 4)))
  }
  if (!is.null(x$legend) && nrow(x$legend)) cat(sprintf("  legend: %s\n", paste(x$legend$label, collapse = "; ")))
  invisible(x)
}

.zn_layer_index <- function(x, layer) {
  index <- if (is.character(layer)) match(layer, names(x$layers)) else as.integer(layer)
  if (length(index) != 1L || is.na(index) || index < 1L || index > length(x$layers)) {
    .zn_fail("layer", sprintf("no layer %s (there are: %s)", format(layer), paste(names(x$layers), collapse = ", ")))
  }
  index
}

.zn_map_title <- function(x, name) {
  parts <- c(name, x$kind, paste("bandwidth", format(x$bandwidth, digits = 4)))
  if (!is.null(x$crs)) parts <- c(parts, x$crs)
  if (!is.null(x$permutation)) parts <- c(parts, paste(x$permutation$permutations, "replicates of the",
                                                              x$permutation$null, "null"))
  paste(parts, collapse = ", ")
}

plot.zonaris_wombling <- function(x, layer = 1L, what = c("map", "null"), points = TRUE,
                                  groups = NULL, col = grDevices::hcl.colors(64, "viridis"),
                                  main = NULL, alpha = 0.05, ...) {
  what <- match.arg(what)
  if (what == "null") return(.zn_plot_null(x, main = main, ...))
  index <- .zn_layer_index(x, layer)
  name <- names(x$layers)[index]
  l <- x$layers[[index]]
  if (is.null(main)) main <- .zn_map_title(x, name)
  if (!is.null(groups) && length(groups) != nrow(x$coords)) {
    .zn_fail("groups", sprintf("must hold one value per individual (%d), has %d", nrow(x$coords), length(groups)))
  }
  # image() wants ascending positions.
  ox <- order(x$grid_x)
  oy <- order(x$grid_y)
  gx <- x$grid_x[ox]
  gy <- x$grid_y[oy]
  shown <- .zn_shown(l)
  label <- shown$label
  z <- l[[shown$quantity]][ox, oy, drop = FALSE]
  status <- l$status[ox, oy, drop = FALSE]
  has_value <- status == 0L & is.finite(z)
  value_range <- if (any(has_value)) range(z[has_value]) else NULL
  if (!is.null(value_range) && value_range[1L] == value_range[2L]) value_range <- value_range + c(-0.5, 0.5)
  tested <- !is.null(l$q)
  muted <- if (tested) has_value & !(is.finite(l$q[ox, oy]) & l$q[ox, oy] < alpha) else has_value & FALSE
  kinds <- list(unsupported = status == 2L, not_finite = status == 3L | (status == 0L & !is.finite(z)),
                failed = status < 0L)

  old <- graphics::par(no.readonly = TRUE)
  on.exit({
    graphics::layout(1)
    graphics::par(old)
  })
  graphics::layout(matrix(1:2, 1L), widths = c(4.6, 2))
  graphics::par(mar = c(4.2, 4.2, 3.2, 0.8))
  graphics::plot(range(gx), range(gy), type = "n", asp = 1, xlab = "x", ylab = "y", main = "", ...)
  graphics::title(main = main, cex.main = 1, font.main = 1, adj = 0, line = 1)
  for (k in names(kinds)) {
    if (any(kinds[[k]])) graphics::image(gx, gy, ifelse(kinds[[k]], 1, NA), col = .zn_colours[[k]], add = TRUE)
  }
  if (!is.null(value_range)) {
    graphics::image(gx, gy, ifelse(has_value & !muted, z, NA), col = col, zlim = value_range, add = TRUE)
    if (any(muted)) graphics::image(gx, gy, ifelse(muted, z, NA), col = .zn_muted(col), zlim = value_range, add = TRUE)
  }
  legend <- data.frame(label = character(), type = character(), colour = character(),
                       lty = character(), lwd = double(), stringsAsFactors = FALSE)
  add_entry <- function(label, type, colour, lty = NA_character_, lwd = NA_real_) {
    legend[nrow(legend) + 1L, ] <<- list(label, type, colour, lty, lwd)
  }
  for (k in names(kinds)) {
    if (any(kinds[[k]])) add_entry(c(unsupported = "unsupported", not_finite = "not finite", failed = "failed cell")[[k]],
                                   "swatch", .zn_colours[[k]])
  }
  if (tested) {
    add_entry("not significant", "swatch", .zn_muted(col[length(col) %/% 2L]))
    a <- format(alpha)
    for (which in c("q", "p_fwer")) {
      style <- .zn_outline_styles[[which]]
      significant <- l[[which]][ox, oy]
      indicator <- ifelse(is.finite(significant) & significant < alpha, 1, 0)
      if (any(indicator == 1)) {
        graphics::contour(gx, gy, indicator, levels = 0.5, add = TRUE, drawlabels = FALSE,
                          col = style$col, lty = style$lty, lwd = style$lwd)
      }
      add_entry(paste(which, "<", a), "line", style$col, style$lty, style$lwd)
    }
  }
  if (isTRUE(points)) {
    if (is.null(groups)) {
      graphics::points(x$coords, pch = 21, bg = "white", col = "black", cex = 0.6, lwd = 0.6)
    } else {
      g <- factor(groups)
      palette <- grDevices::hcl.colors(max(nlevels(g), 2L), "Dark 3")[seq_len(nlevels(g))]
      graphics::points(x$coords, pch = 21, bg = palette[as.integer(g)], col = "black", cex = 0.7, lwd = 0.6)
      for (k in seq_len(nlevels(g))) add_entry(levels(g)[k], "point", palette[k])
    }
  }

  # The colour bar, saying what it colours, and the legend beside the map.
  graphics::par(mar = c(4.2, 0.5, 3.2, 0.5))
  graphics::plot.new()
  graphics::plot.window(xlim = c(0, 1), ylim = c(0, 1))
  bar <- NULL
  if (!is.null(value_range)) {
    steps <- length(col)
    y <- 0.5 + 0.45 * (0:steps) / steps
    graphics::rect(0.05, y[-length(y)], 0.22, y[-1L], col = col, border = NA)
    graphics::rect(0.05, 0.5, 0.22, 0.95, border = "black")
    ticks <- pretty(value_range, 5)
    ticks <- ticks[ticks >= value_range[1L] & ticks <= value_range[2L]]
    ty <- 0.5 + 0.45 * (ticks - value_range[1L]) / diff(value_range)
    graphics::segments(0.22, ty, 0.26, ty)
    graphics::text(0.28, ty, format(ticks), adj = 0, cex = 0.75)
    graphics::text(0.7, 0.725, label, srt = 90, cex = 0.8)
    bar <- list(label = label, range = value_range)
  } else {
    graphics::text(0.05, 0.9, "no values", adj = 0, cex = 0.8)
  }
  if (nrow(legend)) {
    graphics::legend(0, 0.45, legend = legend$label, bty = "n", cex = 0.75, xpd = NA,
                     pch = ifelse(legend$type == "swatch", 15, ifelse(legend$type == "point", 21, NA)),
                     pt.bg = ifelse(legend$type == "point", legend$colour, NA),
                     pt.cex = ifelse(legend$type == "swatch", 1.8, 1),
                     col = ifelse(legend$type == "point", "black", legend$colour),
                     lty = ifelse(legend$type == "line", legend$lty, NA),
                     lwd = ifelse(legend$type == "line", legend$lwd, NA), seg.len = 2.5)
  }
  invisible(.zn_plot_record(title = main, colour_bar = bar, legend = legend,
                            outlines = if (tested) .zn_outline_styles else list(), bandwidth = x$bandwidth))
}

# The null distribution of the test: the largest studentised statistic of
# each permutation, with the observed largest one.
.zn_plot_null <- function(x, main = NULL, ...) {
  p <- x$permutation
  if (is.null(p) || is.null(p$null_maxima)) .zn_fail("x", "holds no permutation test: run permutation_test()")
  maxima <- p$null_maxima[is.finite(p$null_maxima)]
  if (is.null(main)) main <- sprintf("null distribution of the largest studentised statistic, %d permutations", p$permutations)
  limits <- range(c(maxima, p$observed_maximum), finite = TRUE)
  graphics::hist(maxima, breaks = 30, xlim = limits, col = "grey80", border = "white",
                 main = main, xlab = "largest studentised statistic over the tested cells", cex.main = 1,
                 font.main = 1, ...)
  graphics::abline(v = p$observed_maximum, col = .zn_colours[["failed"]], lwd = 2)
  label <- sprintf("observed %s (global p %s)", format(p$observed_maximum, digits = 4),
                   format(p$global_p, digits = 3))
  graphics::legend("topright", legend = label, col = .zn_colours[["failed"]], lwd = 2, bty = "n", cex = 0.8)
  invisible(.zn_plot_record(title = main, observed = p$observed_maximum, permutations = p$permutations,
                            legend = data.frame(label = label, type = "line",
                                                colour = .zn_colours[["failed"]], stringsAsFactors = FALSE)))
}

# The score over the bandwidths searched, the choice, and the range in
# which the score stays within 1% of its minimum (a flat curve means the
# data do not pick one scale).
plot.zonaris_bandwidth <- function(x, main = NULL, ...) {
  e <- x$evaluations[order(x$evaluations$at), ]
  scored <- is.finite(e$score)
  if (!any(scored)) .zn_fail("x", "has no supported evaluation to draw")
  if (is.null(main)) {
    main <- sprintf("%s score by bandwidth (%s left out)%s", x$criterion, x$leave_out,
                    if (x$flag == "optimum") paste0(", chosen ", format(x$bandwidth, digits = 4)) else paste0(", ", x$flag))
  }
  # The library's rule, as the command line's note and bandwidth.png give it.
  flat <- .Call(zn_bandwidth_flatness, as.matrix(e[c("at", "score", "unsupported", "trace")]))
  if (is.list(flat)) .zn_library_error(flat)
  near <- flat[1:2]
  graphics::plot(e$at[scored], e$score[scored], log = "x", type = "b", pch = 20, main = main,
                 xlab = "bandwidth", ylab = paste(x$criterion, "score"), cex.main = 1, font.main = 1, ...)
  usr <- graphics::par("usr")
  graphics::rect(min(near), usr[3L], max(near), usr[4L], col = grDevices::adjustcolor("grey60", 0.3), border = NA)
  legend <- data.frame(label = "within 1% of the best score", type = "swatch", colour = "grey60",
                       stringsAsFactors = FALSE)
  if (x$flag == "optimum") {
    graphics::abline(v = x$bandwidth, lty = "42", col = .zn_colours[["p_fwer"]], lwd = 2)
    legend[2L, ] <- list(paste("chosen", format(x$bandwidth, digits = 4)), "line", .zn_colours[["p_fwer"]])
  }
  graphics::legend("topright", legend = legend$label, bty = "n", cex = 0.8,
                   pch = ifelse(legend$type == "swatch", 15, NA), lty = ifelse(legend$type == "line", "42", NA),
                   col = legend$colour, pt.cex = 1.8)
  invisible(.zn_plot_record(title = main, flat_range = range(near), legend = legend))
}
