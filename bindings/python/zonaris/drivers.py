"""The ten grid drivers of zonaris: wombling surfaces over a masked grid.

Common arguments, in this order for every driver:

- coords: (n_ind, 2) map coordinates, x then y of each individual; finite.
- data: (n_ind, n_var) observations, one column per trait or dominant locus,
  or (n_ind, n_col) allele codes of codominant genotypes, two columns per
  locus. A 1-d array is one column. NaN marks a missing value and is passed on
  as the library's missing code (-1.0 for traits and scores, 0.0 for alleles).
- dist (distance-based drivers): (n_ind, n_x, n_y) with dist[k, i, j] the
  distance of individual k to grid cell (i, j), or the same values as
  (n_ind, n_x * n_y) with the x index fastest; finite.
- grid_x (n_x,), grid_y (n_y,): coordinates of the grid lines; finite.
- bandwidth: kernel scale, in coordinate units (in the units of dist for the
  distance-based drivers); finite and above 0.
- mask (keyword): (n_x, n_y) array, a cell is evaluated only where it holds
  exactly 1.0 (or True); None evaluates every cell.
- raw (keyword): return the library's own surfaces instead of a Surface.

Surfaces are numpy arrays of shape (n_x, n_y): element [i, j] belongs to the
grid point (grid_x[i], grid_y[j]), so matplotlib's pcolormesh(grid_x, grid_y,
surface.T) draws them. Magnitudes are in data units per coordinate unit;
angles in radians.
"""

from collections import namedtuple

import numpy as np

from . import _arguments as a
from ._library import library

OUTSIDE_MASK = 1
"""Status of a cell that the mask did not admit."""

Surface = namedtuple("Surface", "magnitude angle status")
Surface.__doc__ = """Magnitude and angle surfaces (n_x, n_y) with NaN wherever
no value was computed, and an int8 status surface: 0 where the values hold,
OUTSIDE_MASK (1) outside the mask, and the library's negative result code where
the computation failed (-1 to -6 for the stage of a systemic driver, -1 for a
single-variable driver)."""

DominantSurfaces = namedtuple("DominantSurfaces", "present absent")
DominantSurfaces.__doc__ = """The Surface of the band-present indicator (score
1.0) and of the band-absent indicator (score 0.0) of one dominant locus."""


class _Grid:
    """The checked, converted arguments every driver shares."""

    def __init__(self, coords, data, grid_x, grid_y, bandwidth, mask, missing, min_columns=1):
        self.coords = a.doubles("coords", coords, shape=(None, 2), finite=True)
        self.n_ind = self.coords.shape[0]
        if self.n_ind < 1:
            a.fail("coords", "needs at least one individual")
        a.fits("coords", 3, self.n_ind)
        values = a.doubles("data", data)
        if values.ndim == 1:
            values = values.reshape(-1, 1)
        if values.ndim != 2 or values.shape[0] != self.n_ind:
            a.fail("data", f"expected {self.n_ind} rows (one per individual of coords), "
                           f"got shape {values.shape}")
        # A copy in column-major order: NaN is rewritten to the missing code.
        self.data = np.array(values, dtype=np.float64, order="F", copy=True)
        if self.data.shape[1] < min_columns:
            a.fail("data", f"needs at least {min_columns} column(s), got {self.data.shape[1]}")
        a.fits("data", *self.data.shape)
        self.data[np.isnan(self.data)] = missing
        self.n_cols = self.data.shape[1]
        self.grid_x = a.doubles("grid_x", grid_x, ndim=1, finite=True)
        self.grid_y = a.doubles("grid_y", grid_y, ndim=1, finite=True)
        self.n_x, self.n_y = self.grid_x.shape[0], self.grid_y.shape[0]
        a.fits("grid_y", self.n_x, self.n_y)
        self.bandwidth = a.real("bandwidth", bandwidth, positive=True)
        if mask is None:
            self.mask = np.ones((self.n_x, self.n_y), order="F")
        else:
            self.mask = a.doubles("mask", mask, shape=(self.n_x, self.n_y))

    def surface(self):
        return np.zeros((self.n_x, self.n_y), order="F")

    def distances(self, dist):
        array = a.doubles("dist", dist, ndim=None, finite=True)
        a.fits("dist", self.n_ind, self.n_x, self.n_y)
        expected = [(self.n_ind, self.n_x, self.n_y), (self.n_ind, self.n_x * self.n_y)]
        if array.shape not in expected:
            a.fail("dist", f"expected shape {expected[0]} or {expected[1]}, got {array.shape}")
        return array

    def status(self, magnitude):
        """Status from a raw magnitude surface: codes are its negative values."""
        status = np.where(self.mask == 1.0, 0, OUTSIDE_MASK).astype(np.int8)
        failed = (status == 0) & (magnitude < 0.0)
        status[failed] = magnitude[failed].astype(np.int8)
        return status


def _split(magnitude, angle, status):
    keep = status == 0
    return Surface(np.where(keep, magnitude, np.nan), np.where(keep, angle, np.nan), status)


def _systemic(grid, magnitude, angle, raw):
    if raw:
        return magnitude, angle
    return _split(magnitude, angle, grid.status(magnitude))


def _dominant(grid, magnitude_1, angle_1, magnitude_0, angle_0, raw):
    if raw:
        return magnitude_1, angle_1, magnitude_0, angle_0
    # A failed cell carries -1.0 in both magnitudes: one status serves both.
    status = grid.status(magnitude_0)
    return DominantSurfaces(_split(magnitude_1, angle_1, status),
                            _split(magnitude_0, angle_0, status.copy()))


def _common(grid):
    g = grid
    return (a.pointer(g.grid_x), a.c_int(g.n_x), a.pointer(g.grid_y), a.c_int(g.n_y),
            a.pointer(g.mask), a.c_double(g.bandwidth))


def _wombling(name, coords, data, grid_x, grid_y, bandwidth, mask, raw, missing):
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, missing)
    magnitude, angle = grid.surface(), grid.surface()
    getattr(library(), name)(a.pointer(grid.data), a.pointer(grid.coords), a.c_int(grid.n_ind),
                             a.c_int(grid.n_cols), *_common(grid), a.pointer(magnitude),
                             a.pointer(angle))
    return _systemic(grid, magnitude, angle, raw)


def wombling_quantit(coords, data, grid_x, grid_y, bandwidth, *, mask=None, raw=False):
    """Systemic surface of quantitative traits with Gaussian weights: at each
    cell the sum of the traits' gradient magnitudes and the mean of their
    halved directions. data is (n_ind, n_var); -1.0 or NaN is missing.

    Returns a Surface, or with raw=True the library's (magnitude, angle): cells
    outside the mask 0.0, failed cells a result code -1.0..-6.0 in magnitude."""
    return _wombling("wombling_quantit", coords, data, grid_x, grid_y, bandwidth, mask, raw, -1.0)


def wombling_aflp(coords, data, grid_x, grid_y, bandwidth, *, mask=None, raw=False):
    """Systemic surface of dominant markers (scores 0.0 absent, 1.0 present;
    anything else counts as neither), Gaussian weights. As wombling_quantit."""
    return _wombling("wombling_aflp", coords, data, grid_x, grid_y, bandwidth, mask, raw, -1.0)


def wombling_codo(coords, data, n_alleles, grid_x, grid_y, bandwidth, *, mask=None, raw=False):
    """Systemic surface of codominant genotypes, Gaussian weights. data is
    (n_ind, n_col) allele codes, two columns per locus, 0.0 or NaN missing;
    the codes of locus l run on from those of locus l - 1 (1..n_alleles[0],
    then n_alleles[0] + 1..). n_alleles holds n_col // 2 counts."""
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, 0.0, min_columns=2)
    counts = a.allele_counts(n_alleles, grid.data)
    magnitude, angle = grid.surface(), grid.surface()
    library().wombling_codo(a.pointer(grid.data), a.pointer(grid.coords), a.c_int(grid.n_ind),
                            a.c_int(grid.n_cols), a.pointer(counts), *_common(grid),
                            a.pointer(magnitude), a.pointer(angle))
    return _systemic(grid, magnitude, angle, raw)


def wombling_aflp_rg(coords, data, dist, grid_x, grid_y, bandwidth, *, mask=None, raw=False):
    """As wombling_aflp with weights exp(-dist / bandwidth); grid_x and grid_y
    only give the grid's size and the surfaces' axes."""
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, -1.0)
    d = grid.distances(dist)
    magnitude, angle = grid.surface(), grid.surface()
    library().wombling_aflp_rg(a.pointer(d), a.pointer(grid.data), a.pointer(grid.coords),
                               a.c_int(grid.n_ind), a.c_int(grid.n_cols), *_common(grid),
                               a.pointer(magnitude), a.pointer(angle))
    return _systemic(grid, magnitude, angle, raw)


def wombling_codo_rg(coords, data, n_alleles, dist, grid_x, grid_y, bandwidth, *, mask=None,
                     raw=False):
    """As wombling_codo with weights exp(-dist / bandwidth)."""
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, 0.0, min_columns=2)
    counts = a.allele_counts(n_alleles, grid.data)
    d = grid.distances(dist)
    magnitude, angle = grid.surface(), grid.surface()
    library().wombling_codo_rg(a.pointer(d), a.pointer(grid.data), a.pointer(grid.coords),
                               a.c_int(grid.n_ind), a.c_int(grid.n_cols), a.pointer(counts),
                               *_common(grid), a.pointer(magnitude), a.pointer(angle))
    return _systemic(grid, magnitude, angle, raw)


def _single_tail(grid):
    return (a.pointer(grid.grid_x), a.pointer(grid.grid_y), a.c_int(grid.n_x), a.c_int(grid.n_y),
            a.c_int(grid.n_ind), a.pointer(grid.mask))


def systemic_allelic_quantit(coords, data, trait, grid_x, grid_y, bandwidth, *, mask=None,
                             raw=False):
    """Gradient of one quantitative trait (1-based column `trait` of data):
    magnitude sqrt(bx^2 + by^2) of the local weighted least-squares slopes and
    direction, twice their polar angle in radians. -1.0 or NaN is missing.

    Returns a Surface, or with raw=True the library's (magnitude, angle), 0.0
    outside the mask and -1.0 magnitude where a cell failed."""
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, -1.0)
    t = a.integer("trait", trait, 1, grid.n_cols)
    magnitude, angle = grid.surface(), grid.surface()
    library().systemic_allelic_quantit(a.pointer(magnitude), a.pointer(angle),
                                       a.pointer(grid.coords), a.pointer(grid.data),
                                       a.c_double(grid.bandwidth), a.c_int(t), *_single_tail(grid))
    return _systemic(grid, magnitude, angle, raw)


def _codom_grid(coords, data, locus, allele, grid_x, grid_y, bandwidth, mask):
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, 0.0, min_columns=2)
    return grid, a.integer("locus", locus, 1, grid.n_cols // 2), a.integer("allele", allele, 1)


def systemic_allelic_codom(coords, data, locus, allele, grid_x, grid_y, bandwidth, *, mask=None,
                           raw=False):
    """Gradient of the count (0, 1 or 2) of allele code `allele` at codominant
    locus `locus` (1-based; columns 2*locus - 2 and 2*locus - 1 of data)."""
    grid, l, code = _codom_grid(coords, data, locus, allele, grid_x, grid_y, bandwidth, mask)
    magnitude, angle = grid.surface(), grid.surface()
    library().systemic_allelic_codom(a.pointer(magnitude), a.pointer(angle), a.pointer(grid.coords),
                                     a.pointer(grid.data), a.c_double(grid.bandwidth),
                                     a.c_int(code), a.c_int(l), *_single_tail(grid))
    return _systemic(grid, magnitude, angle, raw)


def systemic_allelic_codom_rg(coords, data, locus, allele, dist, grid_x, grid_y, bandwidth, *,
                              mask=None, raw=False):
    """As systemic_allelic_codom with weights exp(-dist / bandwidth)."""
    grid, l, code = _codom_grid(coords, data, locus, allele, grid_x, grid_y, bandwidth, mask)
    d = grid.distances(dist)
    magnitude, angle = grid.surface(), grid.surface()
    library().systemic_allelic_codom_rg(a.pointer(magnitude), a.pointer(angle),
                                        a.pointer(grid.coords), a.pointer(d), a.pointer(grid.data),
                                        a.c_double(grid.bandwidth), a.c_int(code), a.c_int(l),
                                        *_single_tail(grid))
    return _systemic(grid, magnitude, angle, raw)


def systemic_allelic_dom(coords, data, locus, grid_x, grid_y, bandwidth, *, mask=None, raw=False):
    """Gradients of the band-present and band-absent indicators of dominant
    locus `locus` (1-based column of data). Returns DominantSurfaces, or with
    raw=True the library's (magnitude_1, angle_1, magnitude_0, angle_0)."""
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, -1.0)
    l = a.integer("locus", locus, 1, grid.n_cols)
    out = [grid.surface() for _ in range(4)]
    library().systemic_allelic_dom(*map(a.pointer, out), a.pointer(grid.coords),
                                   a.pointer(grid.data), a.c_double(grid.bandwidth), a.c_int(l),
                                   *_single_tail(grid))
    return _dominant(grid, *out, raw)


def systemic_allelic_dom_rg(coords, data, locus, dist, grid_x, grid_y, bandwidth, *, mask=None,
                            raw=False):
    """As systemic_allelic_dom with weights exp(-dist / bandwidth)."""
    grid = _Grid(coords, data, grid_x, grid_y, bandwidth, mask, -1.0)
    l = a.integer("locus", locus, 1, grid.n_cols)
    d = grid.distances(dist)
    out = [grid.surface() for _ in range(4)]
    library().systemic_allelic_dom_rg(*map(a.pointer, out), a.pointer(grid.coords), a.pointer(d),
                                      a.pointer(grid.data), a.c_double(grid.bandwidth), a.c_int(l),
                                      *_single_tail(grid))
    return _dominant(grid, *out, raw)
