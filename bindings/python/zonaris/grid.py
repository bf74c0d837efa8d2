"""Grids and masks by the analysis library's grid rules, the ones zonaris-map
follows, so that a map here and the program's map of the same table share
their cells bit for bit.

Surfaces and masks are (n_x, n_y) arrays: [i, j] is the point
(grid_x[i], grid_y[j]).
"""

import ctypes
from typing import Optional, Tuple

import numpy as np

from . import _analysis as an
from . import _arguments as a


def _call(function, *args, names=None):
    error = an.Error()
    an.raise_for(getattr(an.analysis(), function)(*args, ctypes.byref(error)), error, names or {})


def _coords(coords):
    xy = a.doubles("coords", coords, shape=(None, 2), finite=True)
    return xy, a.pointer(xy), ctypes.c_int(xy.shape[0])


def _grid(grid_x, grid_y, mask=None):
    """The zna_grid view of the axes (and mask); the arrays go with it, since
    the view points into them."""
    gx = a.doubles("grid_x", grid_x, ndim=1)
    gy = a.doubles("grid_y", grid_y, ndim=1)
    view = an.Grid(n_x=gx.shape[0], n_y=gy.shape[0], grid_x=a.pointer(gx), grid_y=a.pointer(gy))
    if mask is not None:
        view.mask = a.pointer(mask)
    return view, (gx, gy, mask)


def check_grid(grid_x, grid_y, mask=None):
    """Refuse a grid no map can use: an empty axis, a position that is not
    finite or is given twice, more than 5e7 cells, or a mask that admits no
    cell."""
    view, _ = _grid(grid_x, grid_y, mask)
    _call("zna_check_grid", ctypes.byref(view))


def make_grid(coords, cells: Optional[int] = None, step: Optional[float] = None,
              margin: Optional[float] = None) -> Tuple[np.ndarray, np.ndarray]:
    """The grid zonaris-map lays over the samples: their extent plus `margin`
    (default 5% of the longer side) on every side, with `cells` positions
    (default 100) along the longer side, or positions `step` apart.
    Returns (grid_x, grid_y)."""
    _, xy, n = _coords(coords)
    spacing = an.GridSpacing()
    for bit, name, value in ((an.GRID_CELLS, "cells", cells), (an.GRID_STEP, "step", step),
                             (an.GRID_MARGIN, "margin", margin)):
        if value is not None:
            spacing.given |= bit
            setattr(spacing, name, a.integer(name, value) if name == "cells" else a.real(name, value))
    n_x, n_y = ctypes.c_int(), ctypes.c_int()
    _call("zna_default_grid_size", xy, n, ctypes.byref(spacing), ctypes.byref(n_x),
          ctypes.byref(n_y))
    grid_x, grid_y = np.empty(n_x.value), np.empty(n_y.value)
    _call("zna_default_grid", xy, n, ctypes.byref(spacing), a.pointer(grid_x), n_x,
          a.pointer(grid_y), n_y)
    return grid_x, grid_y


def convex_hull(coords) -> np.ndarray:
    """The corners of the samples' convex hull, counter-clockwise and without
    collinear points, as an (n, 2) array."""
    points, xy, n = _coords(coords)
    corners = np.empty(2 * points.shape[0])
    count = ctypes.c_int()
    _call("zna_convex_hull", xy, n, a.pointer(corners), ctypes.byref(count))
    return corners[:2 * count.value].reshape(-1, 2)


def _rule_mask(function, coords, grid_x, grid_y, *extra, names=None):
    _, xy, n = _coords(coords)
    view, (gx, gy, _) = _grid(grid_x, grid_y)
    mask = np.empty((gx.shape[0], gy.shape[0]), order="F")
    _call(function, xy, n, ctypes.byref(view), *extra, a.pointer(mask), names=names)
    return mask


def hull_mask(coords, grid_x, grid_y) -> np.ndarray:
    """1.0 for the grid points inside the samples' convex hull (or on its
    edge), else 0.0. Samples on one line have no hull: ValueError."""
    try:
        return _rule_mask("zna_hull_mask", coords, grid_x, grid_y)
    except ValueError as error:
        if str(error).startswith("coords:"):
            raise ValueError(f"{error}; use mask='near:D' or mask='none'") from None
        raise


def near_mask(coords, grid_x, grid_y, distance: float) -> np.ndarray:
    """1.0 for the grid points within map distance `distance` of a sample."""
    return _rule_mask("zna_near_mask", coords, grid_x, grid_y,
                      ctypes.c_double(a.real("distance", distance)))


def make_mask(choice, coords, grid_x, grid_y) -> np.ndarray:
    """A mask by name, as zonaris-map's --mask: "hull", "none", "near:D", or
    an (n_x, n_y) array of 1.0 (computed) and 0.0 (not)."""
    check_grid(grid_x, grid_y)
    n_x, n_y = np.shape(grid_x)[0], np.shape(grid_y)[0]
    if isinstance(choice, str):
        rule, distance = ctypes.c_int(), ctypes.c_double()
        try:
            _call("zna_parse_mask", choice.encode(), ctypes.byref(rule), ctypes.byref(distance))
        except ValueError as error:
            a.fail("mask", f"'{choice}': {str(error)[len('mask: '):]}")
        if rule.value == an.MASK_NONE:
            mask = np.ones((n_x, n_y), order="F")
        elif rule.value == an.MASK_HULL:
            mask = hull_mask(coords, grid_x, grid_y)
        elif rule.value == an.MASK_NEAR:
            mask = near_mask(coords, grid_x, grid_y, distance.value)
        else:
            a.fail("mask", f"'{choice}' is neither none, hull, near:D nor an array")
    else:
        mask = a.doubles("mask", choice, shape=(n_x, n_y))
    check_grid(grid_x, grid_y, mask)
    return mask


def layer_name(layer: int, variable: str = "", allele: str = "") -> str:
    """The name of a layer, as zonaris-map names its files: "systemic",
    "trait-NAME", "locus-NAME-allele-LABEL", "locus-NAME-present" or
    "locus-NAME-absent", each byte of NAME and LABEL that is not a letter, a
    digit, '.', '_' or '-' replaced by '_'."""
    encoded = [text.encode() for text in (variable, allele)]
    capacity = sum(len(e) for e in encoded) + 32
    name = ctypes.create_string_buffer(capacity)
    _call("zna_layer_name", layer, *encoded, name, capacity, None)
    return name.value.decode()
