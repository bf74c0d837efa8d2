"""The ten grid drivers of zonaris: wombling surfaces over a masked grid.

Common arguments, in this order for every driver:

- coords: (n_ind, 2) map coordinates, x then y of each individual; finite.
- data: (n_ind, n_var) observations, one column per trait or dominant locus,
  or (n_ind, n_col) allele codes of codominant genotypes, two columns per
  locus. A 1-d array is one column. NaN marks a missing value (0.0 too for
  alleles). The analysis library refuses what would give meaningless values:
  -1.0 in traits or scores (the core's missing code) unless
  minus_one_as_missing=True, dominant scores other than 0.0 and 1.0, infinite
  values and values whose squares overflow, an odd number of genotype
  columns. data is copied at most once, and not at all when it already is a
  column-major float64 array; its sizes are checked before: n_ind * n_col of
  2^31 or more raises ValueError ("data: ... exceed the library's 32-bit
  offsets"), as the core forms its offsets in 32 bits.
- dist (distance-based drivers): (n_ind, n_x, n_y) with dist[k, i, j] the
  distance of individual k to grid cell (i, j), or the same values as
  (n_ind, n_x * n_y) with the x index fastest; finite.
- grid_x (n_x,), grid_y (n_y,): coordinates of the grid lines; finite.
- bandwidth: kernel scale, in coordinate units (in the units of dist for the
  distance-based drivers); finite and above 0.
- mask (keyword): (n_x, n_y) array, a cell is evaluated only where it holds
  exactly 1.0 (or True); None evaluates every cell.
- raw (keyword): return the core's own surfaces instead of a Surface.
- minus_one_as_missing, min_support (thresholds of the local support, such
  as {"sites": 3, "rcond": 0.01, "neff": 0}, the defaults; a cell below them
  is unsupported) and threads (0: all cores), keywords.

Without raw, every driver maps the grid through the analysis library, whose
cells run the core's own per-cell code (the same bits) and get a status.

Surfaces are numpy arrays of shape (n_x, n_y): element [i, j] belongs to the
grid point (grid_x[i], grid_y[j]), so matplotlib's pcolormesh(grid_x, grid_y,
surface.T) draws them. Magnitudes are in data units per coordinate unit;
angles in radians.
"""

from collections import namedtuple
from typing import Dict, Optional, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _analysis as an
from . import _arguments as a
from ._library import library

OUTSIDE_MASK = 1
"""Status of a cell that the mask did not admit."""

STATUS = {0: "value", 1: "outside the mask", 2: "unsupported", 3: "not finite",
          -1: "stage 1 failed (design or weights)", -2: "stage 2 failed (X^T W)",
          -3: "stage 3 failed (X^T W X)", -4: "stage 4 failed (its inverse)",
          -5: "stage 5 failed (slope operator)", -6: "stage 6 failed (systemic summary)"}
"""The meaning of each cell status, as in the command-line program's output."""

Surface = namedtuple("Surface", "magnitude angle status")
Surface.__doc__ = """Magnitude and angle surfaces (n_x, n_y) with NaN wherever
the status is not 0, and an int32 status surface: 0 a value, 1 outside the
mask, 2 unsupported (local support below the thresholds), 3 not finite, and
-1..-6 where the library's stage of that number failed (see STATUS)."""

DominantSurfaces = namedtuple("DominantSurfaces", "present absent")
DominantSurfaces.__doc__ = """The Surface of the band-present indicator (score
1.0) and of the band-absent indicator (score 0.0) of one dominant locus; both
share one status."""

Mapped = Union[Surface, Tuple[np.ndarray, ...]]
"""A driver's result: a Surface, or with raw=True the core's own arrays."""
MappedLocus = Union[DominantSurfaces, Tuple[np.ndarray, ...]]


class _Grid:
    """The checked, converted arguments every driver shares."""

    def __init__(self, kind, coords, data, grid_x, grid_y, bandwidth, mask, options):
        self.kind = kind
        self.minus_one_as_missing, self.min_support, self.threads = options
        self.coords = a.doubles("coords", coords, shape=(None, 2))
        self.n_ind = self.coords.shape[0]
        if self.n_ind < 1:
            a.fail("coords", "needs at least one individual")
        a.fits("coords", 3, self.n_ind)
        # Sizes first, on a view: an array too large is refused before any copy.
        values = a.array("data", data)
        if values.ndim == 1:
            values = values.reshape(-1, 1)
        if values.ndim != 2 or values.shape[0] != self.n_ind:
            a.fail("data", f"expected {self.n_ind} rows (one per individual of coords), "
                           f"got shape {values.shape}")
        if values.shape[1] < (2 if kind == an.CODOMINANT else 1):
            a.fail("data", f"needs at least {2 if kind == an.CODOMINANT else 1} column(s), "
                           f"got {values.shape[1]}")
        a.fits("data", *values.shape)
        self.user_data = values
        self.data = a.column_major(values)  # the one copy, if any
        self.n_cols = self.data.shape[1]
        self.counts = None
        self.check_codes = False
        self.grid_x = a.doubles("grid_x", grid_x, ndim=1, finite=True)
        self.grid_y = a.doubles("grid_y", grid_y, ndim=1, finite=True)
        self.n_x, self.n_y = self.grid_x.shape[0], self.grid_y.shape[0]
        a.fits("grid_y", self.n_x, self.n_y)
        self.bandwidth = a.real("bandwidth", bandwidth, positive=True)
        self.mask = None if mask is None else a.doubles("mask", mask, shape=(self.n_x, self.n_y))
        self.dist = None
        self.names = {"n_col": "data", "n_ind": "coords"}

    def alleles(self, n_alleles):
        self.counts = a.ints("n_alleles", n_alleles, length=self.n_cols // 2, minimum=0)
        self.check_codes = True

    def no_alleles(self):
        # One allele's count needs no allele counts; zeros stand for them.
        self.counts = np.zeros(self.n_cols // 2, dtype=np.int32)
        self.check_codes = False

    def check(self, options=None):
        """The analysis library's refusals, then the codes of each locus."""
        an.check(self.samples(), options, self.names)
        if self.check_codes:
            a.allele_counts(self.counts, self.data)

    def samples(self):
        return an.samples(self.kind, self.coords, self.data, self.counts,
                          self.minus_one_as_missing)

    def distances(self, dist):
        values = a.array("dist", dist)
        a.fits("dist", self.n_ind, self.n_x, self.n_y)
        expected = [(self.n_ind, self.n_x, self.n_y), (self.n_ind, self.n_x * self.n_y)]
        if values.shape not in expected:
            a.fail("dist", f"expected shape {expected[0]} or {expected[1]}, got {values.shape}")
        self.dist = a.column_major(values)
        if not np.all(np.isfinite(self.dist)):
            a.fail("dist", "every value must be finite")
        return self.dist

    def options(self, variable=0, allele=0, variable_name=None):
        if variable_name:
            self.names["variable"] = variable_name
        support = an.thresholds(self.min_support)
        options = an.MapOptions(selection=an.selection(an.VARIABLE if variable else an.SYSTEMIC,
                                                       variable, allele),
                                bandwidth=self.bandwidth)
        options.support = an.ctypes.pointer(support)
        options._keep = support
        if self.dist is not None:
            options.dist = a.pointer(self.dist)
        return options

    def surface(self):
        return np.zeros((self.n_x, self.n_y), order="F")

    def library_data(self, missing):
        """The data as the core reads them: NaN becomes its missing code, in a
        copy only when the values are still the caller's own array."""
        nan = np.isnan(self.data)
        if not nan.any():
            return self.data
        data = self.data
        if np.may_share_memory(data, self.user_data):
            data = np.array(data, order="F", copy=True)
        data[nan] = missing
        return data

    def mapped(self, options, dominant_locus=False):
        run = an.Run(self.threads)
        return an.map_surfaces(self.samples(), self.grid_x, self.grid_y, self.mask, options, run,
                               self.names, dominant_locus=dominant_locus)

    def full_mask(self):
        return np.ones((self.n_x, self.n_y), order="F") if self.mask is None else self.mask


def _surface(out):
    return Surface(out["magnitude"], out["angle"], out["status"])


def _dominant(out):
    return DominantSurfaces(Surface(out["magnitude"], out["angle"], out["status"]),
                            Surface(out["magnitude_absent"], out["angle_absent"],
                                    out["status"].copy()))


def _common(grid, mask):
    g = grid
    return (a.pointer(g.grid_x), a.c_int(g.n_x), a.pointer(g.grid_y), a.c_int(g.n_y),
            a.pointer(mask), a.c_double(g.bandwidth))


def _systemic_driver(name, kind, missing, coords, data, n_alleles, dist, grid_x, grid_y,
                     bandwidth, mask, raw, extra):
    grid = _Grid(kind, coords, data, grid_x, grid_y, bandwidth, mask, extra)
    if kind == an.CODOMINANT:
        grid.alleles(n_alleles)
    if dist is not None:
        grid.distances(dist)
    options = grid.options()
    grid.check(options)
    if not raw:
        return _surface(grid.mapped(options))
    magnitude, angle = grid.surface(), grid.surface()
    head = [a.pointer(grid.library_data(missing)), a.pointer(grid.coords), a.c_int(grid.n_ind),
            a.c_int(grid.n_cols)]
    if dist is not None:
        head.insert(0, a.pointer(grid.dist))
    if kind == an.CODOMINANT:
        head.append(a.pointer(grid.counts))
    getattr(library(), name)(*head, *_common(grid, grid.full_mask()), a.pointer(magnitude),
                             a.pointer(angle))
    return magnitude, angle


def wombling_quantit(coords: ArrayLike, data: ArrayLike, grid_x: ArrayLike, grid_y: ArrayLike,
                     bandwidth: float, *, mask: Optional[ArrayLike] = None, raw: bool = False,
                     minus_one_as_missing: bool = False,
                     min_support: Optional[Dict[str, float]] = None, threads: int = 0) -> Mapped:
    """Systemic surface of quantitative traits with Gaussian weights: at each
    cell the sum of the traits' gradient magnitudes and the mean of their
    halved directions. data is (n_ind, n_var); NaN is missing, -1.0 is refused
    unless minus_one_as_missing.

    Returns a Surface, or with raw=True the library's (magnitude, angle): cells
    outside the mask 0.0, failed cells a result code -1.0..-6.0 in magnitude."""
    return _systemic_driver("wombling_quantit", an.QUANTITATIVE, -1.0, coords, data, None, None,
                            grid_x, grid_y, bandwidth, mask, raw,
                            (minus_one_as_missing, min_support, threads))


def wombling_aflp(coords: ArrayLike, data: ArrayLike, grid_x: ArrayLike, grid_y: ArrayLike,
                  bandwidth: float, *, mask: Optional[ArrayLike] = None, raw: bool = False,
                  minus_one_as_missing: bool = False,
                  min_support: Optional[Dict[str, float]] = None, threads: int = 0) -> Mapped:
    """Systemic surface of dominant markers (scores 0.0 absent, 1.0 present,
    NaN missing; any other value is refused), Gaussian weights. As
    wombling_quantit."""
    return _systemic_driver("wombling_aflp", an.DOMINANT, -1.0, coords, data, None, None, grid_x,
                            grid_y, bandwidth, mask, raw,
                            (minus_one_as_missing, min_support, threads))


def wombling_codo(coords: ArrayLike, data: ArrayLike, n_alleles: ArrayLike, grid_x: ArrayLike,
                  grid_y: ArrayLike, bandwidth: float, *, mask: Optional[ArrayLike] = None,
                  raw: bool = False, min_support: Optional[Dict[str, float]] = None,
                  threads: int = 0) -> Mapped:
    """Systemic surface of codominant genotypes, Gaussian weights. data is
    (n_ind, n_col) allele codes, two columns per locus (an odd n_col is
    refused), 0.0 or NaN missing; the codes of locus l run on from those of
    locus l - 1 (1..n_alleles[0], then n_alleles[0] + 1..). n_alleles holds
    n_col // 2 counts."""
    return _systemic_driver("wombling_codo", an.CODOMINANT, 0.0, coords, data, n_alleles, None,
                            grid_x, grid_y, bandwidth, mask, raw, (False, min_support, threads))


def wombling_aflp_rg(coords: ArrayLike, data: ArrayLike, dist: ArrayLike, grid_x: ArrayLike,
                     grid_y: ArrayLike, bandwidth: float, *, mask: Optional[ArrayLike] = None,
                     raw: bool = False, minus_one_as_missing: bool = False,
                     min_support: Optional[Dict[str, float]] = None, threads: int = 0) -> Mapped:
    """As wombling_aflp with weights exp(-dist / bandwidth); grid_x and grid_y
    give the grid's size, the surfaces' axes and the scale of the support's
    rcond."""
    return _systemic_driver("wombling_aflp_rg", an.DOMINANT, -1.0, coords, data, None, dist,
                            grid_x, grid_y, bandwidth, mask, raw,
                            (minus_one_as_missing, min_support, threads))


def wombling_codo_rg(coords: ArrayLike, data: ArrayLike, n_alleles: ArrayLike, dist: ArrayLike,
                     grid_x: ArrayLike, grid_y: ArrayLike, bandwidth: float, *,
                     mask: Optional[ArrayLike] = None, raw: bool = False,
                     min_support: Optional[Dict[str, float]] = None, threads: int = 0) -> Mapped:
    """As wombling_codo with weights exp(-dist / bandwidth)."""
    return _systemic_driver("wombling_codo_rg", an.CODOMINANT, 0.0, coords, data, n_alleles, dist,
                            grid_x, grid_y, bandwidth, mask, raw, (False, min_support, threads))


def _single_tail(grid, mask):
    return (a.pointer(grid.grid_x), a.pointer(grid.grid_y), a.c_int(grid.n_x), a.c_int(grid.n_y),
            a.c_int(grid.n_ind), a.pointer(mask))


def _variable_driver(name, kind, missing, coords, data, variable, allele, dist, grid_x, grid_y,
                     bandwidth, mask, raw, extra):
    """One trait, one codominant allele or one dominant locus. The variable's
    range and the allele's presence are the analysis library's checks."""
    grid = _Grid(kind, coords, data, grid_x, grid_y, bandwidth, mask, extra)
    label = "trait" if kind == an.QUANTITATIVE else "locus"
    number = a.integer(label, variable, 1)
    code = a.integer("allele", allele, 1) if kind == an.CODOMINANT else 0
    if kind == an.CODOMINANT:
        grid.no_alleles()
    if dist is not None:
        grid.distances(dist)
    options = grid.options(number, code, label)
    grid.check(options)
    dominant = kind == an.DOMINANT
    if not raw:
        out = grid.mapped(options, dominant_locus=dominant)
        return _dominant(out) if dominant else _surface(out)
    out = [grid.surface() for _ in range(4 if dominant else 2)]
    values = grid.library_data(missing)
    scalars = [a.c_double(grid.bandwidth)] + ([a.c_int(code)] if kind == an.CODOMINANT else []) \
        + [a.c_int(number)]
    head = [a.pointer(grid.coords)] + ([a.pointer(grid.dist)] if dist is not None else []) \
        + [a.pointer(values)]
    getattr(library(), name)(*map(a.pointer, out), *head, *scalars,
                             *_single_tail(grid, grid.full_mask()))
    return tuple(out)


def systemic_allelic_quantit(coords: ArrayLike, data: ArrayLike, trait: int, grid_x: ArrayLike,
                             grid_y: ArrayLike, bandwidth: float, *,
                             mask: Optional[ArrayLike] = None, raw: bool = False,
                             minus_one_as_missing: bool = False,
                             min_support: Optional[Dict[str, float]] = None,
                             threads: int = 0) -> Mapped:
    """Gradient of one quantitative trait (1-based column `trait` of data):
    magnitude sqrt(bx^2 + by^2) of the local weighted least-squares slopes and
    direction, twice their polar angle in radians. NaN is missing.

    Returns a Surface, or with raw=True the library's (magnitude, angle), 0.0
    outside the mask and -1.0 magnitude where a cell failed."""
    return _variable_driver("systemic_allelic_quantit", an.QUANTITATIVE, -1.0, coords, data, trait,
                            0, None, grid_x, grid_y, bandwidth, mask, raw,
                            (minus_one_as_missing, min_support, threads))


def systemic_allelic_codom(coords: ArrayLike, data: ArrayLike, locus: int, allele: int,
                           grid_x: ArrayLike, grid_y: ArrayLike, bandwidth: float, *,
                           mask: Optional[ArrayLike] = None, raw: bool = False,
                           min_support: Optional[Dict[str, float]] = None,
                           threads: int = 0) -> Mapped:
    """Gradient of the count (0, 1 or 2) of allele code `allele` at codominant
    locus `locus` (1-based; columns 2*locus - 2 and 2*locus - 1 of data). An
    allele code that no individual carries there is refused."""
    return _variable_driver("systemic_allelic_codom", an.CODOMINANT, 0.0, coords, data, locus,
                            allele, None, grid_x, grid_y, bandwidth, mask, raw,
                            (False, min_support, threads))


def systemic_allelic_codom_rg(coords: ArrayLike, data: ArrayLike, locus: int, allele: int,
                              dist: ArrayLike, grid_x: ArrayLike, grid_y: ArrayLike,
                              bandwidth: float, *, mask: Optional[ArrayLike] = None,
                              raw: bool = False, min_support: Optional[Dict[str, float]] = None,
                              threads: int = 0) -> Mapped:
    """As systemic_allelic_codom with weights exp(-dist / bandwidth)."""
    return _variable_driver("systemic_allelic_codom_rg", an.CODOMINANT, 0.0, coords, data, locus,
                            allele, dist, grid_x, grid_y, bandwidth, mask, raw,
                            (False, min_support, threads))


def systemic_allelic_dom(coords: ArrayLike, data: ArrayLike, locus: int, grid_x: ArrayLike,
                         grid_y: ArrayLike, bandwidth: float, *, mask: Optional[ArrayLike] = None,
                         raw: bool = False, minus_one_as_missing: bool = False,
                         min_support: Optional[Dict[str, float]] = None,
                         threads: int = 0) -> MappedLocus:
    """Gradients of the band-present and band-absent indicators of dominant
    locus `locus` (1-based column of data). Returns DominantSurfaces, or with
    raw=True the library's (magnitude_1, angle_1, magnitude_0, angle_0)."""
    return _variable_driver("systemic_allelic_dom", an.DOMINANT, -1.0, coords, data, locus, 0,
                            None, grid_x, grid_y, bandwidth, mask, raw,
                            (minus_one_as_missing, min_support, threads))


def systemic_allelic_dom_rg(coords: ArrayLike, data: ArrayLike, locus: int, dist: ArrayLike,
                            grid_x: ArrayLike, grid_y: ArrayLike, bandwidth: float, *,
                            mask: Optional[ArrayLike] = None, raw: bool = False,
                            minus_one_as_missing: bool = False,
                            min_support: Optional[Dict[str, float]] = None,
                            threads: int = 0) -> MappedLocus:
    """As systemic_allelic_dom with weights exp(-dist / bandwidth)."""
    return _variable_driver("systemic_allelic_dom_rg", an.DOMINANT, -1.0, coords, data, locus, 0,
                            dist, grid_x, grid_y, bandwidth, mask, raw,
                            (minus_one_as_missing, min_support, threads))
