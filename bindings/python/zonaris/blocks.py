"""The twelve building blocks of zonaris, one point or one matrix at a time.

Every array result is a new numpy array that owns its memory: the library's
malloc'd array is copied and released with free before the function returns.
Matrices are returned with their mathematical shape (rows, columns); the
library's column-major layout is an internal detail.
"""

import ctypes

import numpy as np

from . import _arguments as a
from ._library import free, library


def _take(name, address, shape):
    """Copy the library's column-major result into a numpy array and free it."""
    count = int(np.prod(shape))
    if address is None:
        if count == 0:  # malloc(0) may legitimately give NULL
            return np.empty(shape, order="F")
        raise MemoryError(f"zonaris.{name}: the library could not allocate its result")
    try:
        result = np.empty(shape, dtype=np.float64, order="F")
        ctypes.memmove(result.ctypes.data, address, count * 8)
    finally:
        free(address)
    return result


def produit(a_matrix, b_matrix):
    """Matrix product a @ b: a is (r, k), b is (k, c); returns (r, c)."""
    x = a.doubles("a", a_matrix, ndim=2)
    y = a.doubles("b", b_matrix, shape=(x.shape[1], None))
    rows_a, cols_a = x.shape
    rows_b, cols_b = y.shape
    address = library().produit(a.pointer(x), a.c_int(rows_a), a.c_int(cols_a),
                                a.pointer(y), a.c_int(rows_b), a.c_int(cols_b))
    return _take("produit", address, (rows_a, cols_b))


def produit_restr(a_matrix, b_matrix):
    """Rows 1 and 2 (0-based) of a @ b: a is (r, k) with r >= 3, b is (k, c);
    returns (2, c)."""
    x = a.doubles("a", a_matrix, ndim=2)
    if x.shape[0] < 3:
        a.fail("a", f"needs at least 3 rows, got {x.shape[0]}")
    y = a.doubles("b", b_matrix, shape=(x.shape[1], None))
    address = library().produit_restr(a.pointer(x), a.c_int(x.shape[0]), a.c_int(x.shape[1]),
                                      a.pointer(y), a.c_int(y.shape[0]), a.c_int(y.shape[1]))
    return _take("produit_restr", address, (2, y.shape[1]))


def produit_diag_transp(x_matrix, w):
    """x.T @ diag(w): x is (r, c) and w holds r weights; returns (c, r)."""
    x = a.doubles("x", x_matrix, ndim=2)
    weights = a.doubles("w", w, shape=(x.shape[0],))
    address = library().produit_diag_transp(a.pointer(x), a.c_int(x.shape[0]),
                                            a.c_int(x.shape[1]), a.pointer(weights))
    return _take("produit_diag_transp", address, (x.shape[1], x.shape[0]))


def inverse(a_matrix):
    """Gauss-Jordan inverse of the square (n, n) matrix; the identity when it
    is singular. The argument is not modified (the library works on a copy)."""
    scratch = np.array(a.doubles("a", a_matrix, ndim=2), order="F", copy=True)
    rows, cols = scratch.shape
    if rows != cols:
        a.fail("a", f"must be square, got shape {scratch.shape}")
    address = library().inverse(a.pointer(scratch), a.c_int(rows), a.c_int(cols))
    return _take("inverse", address, (rows, rows))


def _coords(value):
    coords = a.doubles("coords", value, shape=(None, 2))
    a.fits("coords", 3, coords.shape[0])
    return coords


def calc_X(coords, x0, y0):
    """Design matrix [1, x - x0, y - y0] of the individuals: coords is
    (n_ind, 2) map coordinates (x, y); returns (n_ind, 3)."""
    xy = _coords(coords)
    n_ind = xy.shape[0]
    address = library().calc_X(a.pointer(xy), a.c_int(n_ind), a.c_double(a.real("x0", x0)),
                               a.c_double(a.real("y0", y0)))
    return _take("calc_X", address, (n_ind, 3))


def calc_X_ps(coords):
    """Design matrix [1, x, y] on the raw coordinates: coords is (n_ind, 2);
    returns (n_ind, 3)."""
    xy = _coords(coords)
    address = library().calc_X_ps(a.pointer(xy), a.c_int(xy.shape[0]))
    return _take("calc_X_ps", address, (xy.shape[0], 3))


def calc_W(coords, x0, y0, bandwidth):
    """Gaussian weights exp(-d^2 / (2 bandwidth^2)) of the individuals around
    (x0, y0); bandwidth in coordinate units. Returns (n_ind,)."""
    xy = _coords(coords)
    address = library().calc_W(a.pointer(xy), a.c_int(xy.shape[0]),
                               a.c_double(a.real("x0", x0)), a.c_double(a.real("y0", y0)),
                               a.c_double(a.real("bandwidth", bandwidth)))
    return _take("calc_W", address, (xy.shape[0],))


def calc_W_rg(dist, ix, iy, bandwidth):
    """Exponential weights exp(-d / bandwidth) from the distances of grid cell
    (ix, iy): dist is (n_ind, n_x, n_y), dist[k, i, j] the distance of
    individual k to cell (i, j), bandwidth in the units of dist. ix and iy are
    0-based. Returns (n_ind,)."""
    d = a.doubles("dist", dist, ndim=3)
    n_ind, n_x, n_y = d.shape
    a.fits("dist", n_ind, n_x, n_y)
    i = a.integer("ix", ix, 0, n_x - 1)
    j = a.integer("iy", iy, 0, n_y - 1)
    address = library().calc_W_rg(a.pointer(d), a.c_int(n_ind), i, j,
                                  a.c_double(a.real("bandwidth", bandwidth)), n_x)
    return _take("calc_W_rg", address, (n_ind,))


def direction(a_slope, b_slope):
    """Twice the polar angle of the slope vector (x slope, y slope), in radians
    within about -pi..pi (the library's constants 3.1415926 and 6.2831852)."""
    return float(library().direction(a.real("a", a_slope), a.real("b", b_slope)))


def _summary_inputs(data, slopes):
    values = a.doubles("data", data, ndim=2)
    n_ind = values.shape[0]
    a.fits("data", *values.shape)
    operator = a.doubles("slopes", slopes, shape=(2, n_ind))
    return values, operator


def systemic_quantit(data, slopes):
    """Systemic pair of quantitative traits at one point: data is (n_ind,
    n_var), -1.0 missing; slopes is the (2, n_ind) slope operator (row 0 the x
    weights, row 1 the y weights). Returns [sum of magnitudes, mean halved
    direction in radians]."""
    values, operator = _summary_inputs(data, slopes)
    address = library().systemic_quantit(a.pointer(values), a.c_int(values.shape[0]),
                                         a.c_int(values.shape[1]), a.pointer(operator))
    return _take("systemic_quantit", address, (2,))


def systemic_aflp(data, slopes):
    """Systemic pair of dominant markers: data is (n_ind, n_var) scores, 0.0
    band absent and 1.0 band present; slopes as for systemic_quantit."""
    values, operator = _summary_inputs(data, slopes)
    address = library().systemic_aflp(a.pointer(values), a.c_int(values.shape[0]),
                                      a.c_int(values.shape[1]), a.pointer(operator))
    return _take("systemic_aflp", address, (2,))


def systemic_codo(data, n_alleles, slopes, n_alleles_total=None):
    """Systemic pair of codominant genotypes: data is (n_ind, n_col) allele
    codes, two columns per locus, 0.0 missing, codes numbered on from locus to
    locus; n_alleles holds n_col // 2 counts; n_alleles_total (the divisor of
    the direction sum) defaults to their sum."""
    values, operator = _summary_inputs(data, slopes)
    counts = a.allele_counts(n_alleles, values)
    total = int(counts.sum()) if n_alleles_total is None else n_alleles_total
    total = a.integer("n_alleles_total", total)
    address = library().systemic_codo(a.pointer(values), a.c_int(values.shape[0]),
                                      a.c_int(values.shape[1]), total, a.pointer(counts),
                                      a.pointer(operator))
    return _take("systemic_codo", address, (2,))

