"""Grids and masks, made exactly as zonaris-map makes them (the same
arithmetic in the same order), so that a map here and the program's map of
the same table share their cells bit for bit.

Surfaces and masks are (n_x, n_y) arrays: [i, j] is the point
(grid_x[i], grid_y[j]).
"""

from typing import Optional, Tuple

import numpy as np

from . import _arguments as a

DEFAULT_CELLS = 100
MAX_CELLS = 5e7


def _extent(coords):
    return coords[:, 0].min(), coords[:, 0].max(), coords[:, 1].min(), coords[:, 1].max()


def _axis(low, high, step):
    count = np.floor((high - low) / step * (1.0 + 1e-12)) + 1.0
    n = int(count)
    # Centred on the extent, so that the margin is the same on both sides.
    start = low + ((high - low) - float(n - 1) * step) / 2.0
    return start + np.arange(n, dtype=np.float64) * step


def make_grid(coords, cells: Optional[int] = None, step: Optional[float] = None,
              margin: Optional[float] = None) -> Tuple[np.ndarray, np.ndarray]:
    """The grid zonaris-map lays over the samples: their extent plus `margin`
    (default 5% of the longer side) on every side, with `cells` positions
    (default 100) along the longer side, or positions `step` apart.
    Returns (grid_x, grid_y)."""
    xy = a.doubles("coords", coords, shape=(None, 2), finite=True)
    if xy.shape[0] < 1:
        a.fail("coords", "needs at least one individual")
    if cells is not None and step is not None:
        a.fail("step", "give cells or step, not both")
    x_lo, x_hi, y_lo, y_hi = (float(v) for v in _extent(xy))
    longer_extent = max(x_hi - x_lo, y_hi - y_lo)
    pad = 0.05 * longer_extent if margin is None else a.real("margin", margin)
    if not np.isfinite(pad) or pad < 0.0:
        a.fail("margin", "must be zero or positive")
    x_lo, x_hi, y_lo, y_hi = x_lo - pad, x_hi + pad, y_lo - pad, y_hi + pad
    longer = max(x_hi - x_lo, y_hi - y_lo)
    if not longer > 0.0:
        a.fail("coords", "the samples all lie at one point: the grid has no extent; give a "
                         "margin, or grid_x and grid_y")
    if step is not None:
        spacing = a.real("step", step, positive=True)
    else:
        n = a.integer("cells", DEFAULT_CELLS if cells is None else cells, 2)
        spacing = longer / float(n - 1)
    nx = np.floor((x_hi - x_lo) / spacing) + 1.0
    ny = np.floor((y_hi - y_lo) / spacing) + 1.0
    if nx * ny > MAX_CELLS:
        a.fail("step" if step is not None else "cells",
               f"makes a grid of {nx:.0f} x {ny:.0f} cells; choose a larger step or fewer cells")
    return _axis(x_lo, x_hi, spacing), _axis(y_lo, y_hi, spacing)


def _cross(o, p, q):
    return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0])


def convex_hull(coords) -> np.ndarray:
    """The corners of the samples' convex hull, counter-clockwise and without
    collinear points, as an (n, 2) array."""
    xy = a.doubles("coords", coords, shape=(None, 2), finite=True)
    points = sorted(set(map(tuple, xy.tolist())))
    if len(points) < 3:
        return np.array(points, dtype=np.float64).reshape(-1, 2)
    hull = []
    for p in points:
        while len(hull) >= 2 and _cross(hull[-2], hull[-1], p) <= 0.0:
            hull.pop()
        hull.append(p)
    lower = len(hull) + 1
    for p in reversed(points[:-1]):
        while len(hull) >= lower and _cross(hull[-2], hull[-1], p) <= 0.0:
            hull.pop()
        hull.append(p)
    return np.array(hull[:-1], dtype=np.float64)


def hull_mask(coords, grid_x, grid_y) -> np.ndarray:
    """1.0 for the grid points inside the samples' convex hull (or on its
    edge), else 0.0. Samples on one line have no hull: ValueError."""
    hull = convex_hull(coords)
    gx = a.doubles("grid_x", grid_x, ndim=1, finite=True)
    gy = a.doubles("grid_y", grid_y, ndim=1, finite=True)
    if hull.shape[0] < 3:
        a.fail("coords", "the samples lie on one line, so their convex hull has no area; use "
                         "mask='near:D' or mask='none'")
    scale = float(np.max(np.abs(hull)))
    tolerance = 1e-12 * scale * scale
    qx, qy = np.meshgrid(gx, gy, indexing="ij")
    inside = np.ones(qx.shape, dtype=bool)
    for e in range(hull.shape[0]):
        o, p = hull[e], hull[(e + 1) % hull.shape[0]]
        ax, ay = p[0] - o[0], p[1] - o[1]
        cross = ax * (qy - o[1]) - ay * (qx - o[0])
        inside &= cross >= -tolerance
    return np.asfortranarray(inside.astype(np.float64))


def near_mask(coords, grid_x, grid_y, distance: float) -> np.ndarray:
    """1.0 for the grid points within map distance `distance` of a sample."""
    xy = a.doubles("coords", coords, shape=(None, 2), finite=True)
    gx = a.doubles("grid_x", grid_x, ndim=1, finite=True)
    gy = a.doubles("grid_y", grid_y, ndim=1, finite=True)
    d = a.real("distance", distance, positive=True)
    d2 = d * d
    mask = np.zeros((gx.shape[0], gy.shape[0]), order="F")
    for x, y in xy:
        dx = x - gx
        dy = y - gy
        mask[(dx * dx)[:, None] + (dy * dy)[None, :] <= d2] = 1.0
    return mask


def make_mask(choice, coords, grid_x, grid_y) -> np.ndarray:
    """A mask by name, as zonaris-map's --mask: "hull", "none", "near:D", or
    an (n_x, n_y) array of 1.0 (computed) and 0.0 (not)."""
    if isinstance(choice, str):
        n_x, n_y = np.shape(grid_x)[0], np.shape(grid_y)[0]
        if choice == "none":
            mask = np.ones((n_x, n_y), order="F")
        elif choice == "hull":
            mask = hull_mask(coords, grid_x, grid_y)
        elif choice.startswith("near:"):
            try:
                distance = float(choice[5:])
            except ValueError:
                a.fail("mask", f"'{choice}': the distance after near: must be a positive number")
            mask = near_mask(coords, grid_x, grid_y, distance)
        else:
            a.fail("mask", f"'{choice}' is neither none, hull, near:D nor an array")
    else:
        mask = a.doubles("mask", choice, shape=(np.shape(grid_x)[0], np.shape(grid_y)[0]))
    if not (mask == 1.0).any():
        a.fail("mask", "admits no cell of the grid")
    return mask
