# Grids and masks made exactly as zonaris-map makes them (the same arithmetic
# in the same order), so that both share their cells bit for bit.

.zn_coords <- function(coords) {
  if (inherits(coords, "zonaris_samples")) coords <- coords$coords
  .zn_matrix("coords", coords, ncol = 2L, finite = TRUE)
}

.zn_axis <- function(low, high, step) {
  n <- floor((high - low) / step * (1 + 1e-12)) + 1
  # Centred on the extent, so that the margin is the same on both sides.
  start <- low + ((high - low) - (n - 1) * step) / 2
  start + (seq_len(n) - 1) * step
}

zonaris_grid <- function(coords, cells = NULL, step = NULL, margin = NULL) {
  xy <- .zn_coords(coords)
  if (nrow(xy) < 1L) .zn_fail("coords", "needs at least one individual")
  if (!is.null(cells) && !is.null(step)) .zn_fail("step", "give cells or step, not both")
  x_lo <- min(xy[, 1L]); x_hi <- max(xy[, 1L]); y_lo <- min(xy[, 2L]); y_hi <- max(xy[, 2L])
  pad <- if (is.null(margin)) 0.05 * max(x_hi - x_lo, y_hi - y_lo) else margin
  if (!is.numeric(pad) || length(pad) != 1L || !is.finite(pad) || pad < 0) .zn_fail("margin", "must be zero or positive")
  x_lo <- x_lo - pad; x_hi <- x_hi + pad; y_lo <- y_lo - pad; y_hi <- y_hi + pad
  longer <- max(x_hi - x_lo, y_hi - y_lo)
  if (!(longer > 0)) .zn_fail("coords", "the samples all lie at one point: the grid has no extent; give a margin")
  spacing <- if (!is.null(step)) {
    .zn_bandwidth_like("step", step)
  } else {
    longer / (.zn_integer("cells", if (is.null(cells)) 100L else cells, 2L) - 1)
  }
  nx <- floor((x_hi - x_lo) / spacing) + 1
  ny <- floor((y_hi - y_lo) / spacing) + 1
  if (nx * ny > 5e7) .zn_fail(if (is.null(step)) "cells" else "step", sprintf("makes a grid of %.0f x %.0f cells", nx, ny))
  list(x = .zn_axis(x_lo, x_hi, spacing), y = .zn_axis(y_lo, y_hi, spacing))
}

.zn_bandwidth_like <- function(arg, x) {
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x <= 0) .zn_fail(arg, "must be one finite number above 0")
  as.double(x)
}

.zn_cross <- function(o, p, q) (p[1L] - o[1L]) * (q[2L] - o[2L]) - (p[2L] - o[2L]) * (q[1L] - o[1L])

zonaris_convex_hull <- function(coords) {
  xy <- .zn_coords(coords)
  xy <- unique(xy[order(xy[, 1L], xy[, 2L]), , drop = FALSE])
  if (nrow(xy) < 3L) return(unname(xy))
  hull <- matrix(0, 2L * nrow(xy), 2L)
  k <- 0L
  for (i in seq_len(nrow(xy))) {
    while (k >= 2L && .zn_cross(hull[k - 1L, ], hull[k, ], xy[i, ]) <= 0) k <- k - 1L
    k <- k + 1L
    hull[k, ] <- xy[i, ]
  }
  lower <- k + 1L
  for (i in rev(seq_len(nrow(xy) - 1L))) {
    while (k >= lower && .zn_cross(hull[k - 1L, ], hull[k, ], xy[i, ]) <= 0) k <- k - 1L
    k <- k + 1L
    hull[k, ] <- xy[i, ]
  }
  hull[seq_len(k - 1L), , drop = FALSE]
}

zonaris_hull_mask <- function(coords, grid_x, grid_y) {
  hull <- zonaris_convex_hull(coords)
  gx <- .zn_vector("grid_x", grid_x)
  gy <- .zn_vector("grid_y", grid_y)
  if (nrow(hull) < 3L) {
    .zn_fail("coords", "the samples lie on one line, so their convex hull has no area; use mask = \"near:D\" or \"none\"")
  }
  tolerance <- 1e-12 * max(abs(hull))^2
  qx <- matrix(gx, length(gx), length(gy))
  qy <- matrix(gy, length(gx), length(gy), byrow = TRUE)
  inside <- matrix(TRUE, length(gx), length(gy))
  for (e in seq_len(nrow(hull))) {
    o <- hull[e, ]
    p <- hull[if (e == nrow(hull)) 1L else e + 1L, ]
    inside <- inside & ((p[1L] - o[1L]) * (qy - o[2L]) - (p[2L] - o[2L]) * (qx - o[1L])) >= -tolerance
  }
  inside + 0
}

zonaris_near_mask <- function(coords, grid_x, grid_y, distance) {
  xy <- .zn_coords(coords)
  gx <- .zn_vector("grid_x", grid_x)
  gy <- .zn_vector("grid_y", grid_y)
  d2 <- .zn_bandwidth_like("distance", distance)^2
  mask <- matrix(0, length(gx), length(gy))
  for (k in seq_len(nrow(xy))) {
    dx <- xy[k, 1L] - gx
    dy <- xy[k, 2L] - gy
    mask[outer(dx * dx, dy * dy, `+`) <= d2] <- 1
  }
  mask
}

.zn_make_mask <- function(mask, coords, grid_x, grid_y) {
  if (is.character(mask)) {
    if (length(mask) != 1L) .zn_fail("mask", "must be one of \"hull\", \"none\", \"near:D\" or a matrix")
    if (mask == "none") {
      m <- matrix(1, length(grid_x), length(grid_y))
    } else if (mask == "hull") {
      m <- zonaris_hull_mask(coords, grid_x, grid_y)
    } else if (startsWith(mask, "near:")) {
      d <- suppressWarnings(as.double(substring(mask, 6L)))
      if (is.na(d) || d <= 0) .zn_fail("mask", sprintf("'%s': the distance after near: must be a positive number", mask))
      m <- zonaris_near_mask(coords, grid_x, grid_y, d)
    } else {
      .zn_fail("mask", sprintf("'%s' is neither none, hull, near:D nor a matrix", mask))
    }
  } else {
    m <- .zn_matrix("mask", mask, nrow = length(grid_x), ncol = length(grid_y), logical_ok = TRUE) + 0
  }
  if (!any(m == 1)) .zn_fail("mask", "admits no cell of the grid")
  m
}
