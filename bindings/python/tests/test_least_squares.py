"""Slopes, magnitudes and directions agree with numpy weighted least squares.

Tolerance: |got - expected| <= 1e-9 * max(1, |expected|). The library inverts
X^T W X by Gauss-Jordan and numpy solves by an orthogonal factorisation, so
the two agree to rounding (about 1e-13 on these well-spread samples), far
inside the tolerance; any fault of layout, weights or indexing is far outside.
"""

import numpy as np
import pytest

import zonaris

PI, TWO_PI = 3.1415926, 6.2831852  # the library's own constants
RTOL = 1e-9

rng = np.random.default_rng(20260513)
N_IND = 25
COORDS = rng.uniform(0.0, 10.0, size=(N_IND, 2))
GRID_X = np.array([1.0, 3.2, 5.0, 7.5, 9.0])
GRID_Y = np.array([0.5, 4.0, 6.5, 9.5])
BANDWIDTH = 2.5
TRAITS = rng.normal(size=(N_IND, 3))
SCORES = rng.integers(0, 2, size=(N_IND, 4)).astype(float)
N_ALLELES = np.array([2, 3])
GENOTYPES = np.column_stack([rng.integers(1, 3, N_IND), rng.integers(1, 3, N_IND),
                             rng.integers(3, 6, N_IND), rng.integers(3, 6, N_IND)]).astype(float)
# A distance that is not the map's: Euclidean, stretched per individual and cell.
DIST = (np.hypot(COORDS[:, 0, None, None] - GRID_X[None, :, None],
                 COORDS[:, 1, None, None] - GRID_Y[None, None, :])
        * rng.uniform(1.0, 1.5, size=(N_IND, GRID_X.size, GRID_Y.size)))
CELLS = [(i, j) for i in range(GRID_X.size) for j in range(GRID_Y.size)]


def gaussian(i, j):
    d2 = (COORDS[:, 0] - GRID_X[i]) ** 2 + (COORDS[:, 1] - GRID_Y[j]) ** 2
    return np.exp(-d2 / (2.0 * BANDWIDTH ** 2))


def exponential(i, j):
    return np.exp(-DIST[:, i, j] / BANDWIDTH)


def wls_slopes(z, weights, i, j):
    """(x slope, y slope) of the weighted fit z ~ 1 + (x - x0) + (y - y0)."""
    x = np.column_stack([np.ones(N_IND), COORDS[:, 0] - GRID_X[i], COORDS[:, 1] - GRID_Y[j]])
    root = np.sqrt(weights)
    beta = np.linalg.lstsq(x * root[:, None], z * root, rcond=None)[0]
    return beta[1], beta[2]


def direction(bx, by):
    if bx == 0.0:
        return PI if by > 0.0 else -PI
    r = 2.0 * np.arctan(by / bx) + (0.0 if bx > 0.0 else TWO_PI)
    return r - TWO_PI if r > PI else r


def variables(kind, data):
    """The regressed variables of a data set: columns, indicators or counts."""
    if kind == "quantit":
        return [data[:, t] for t in range(data.shape[1])]
    if kind == "aflp":
        return [(data[:, l] == s).astype(float) for l in range(data.shape[1]) for s in (0.0, 1.0)]
    codes = range(1, N_ALLELES.sum() + 1)
    locus_of = np.repeat(np.arange(N_ALLELES.size), N_ALLELES)
    return [(data[:, 2 * locus_of[c - 1]] == c) + (data[:, 2 * locus_of[c - 1] + 1] == c) * 1.0
            for c in codes]


def close(got, expected):
    assert abs(got - expected) <= RTOL * max(1.0, abs(expected)), (got, expected)


def test_slope_chain_from_building_blocks_is_the_weighted_fit():
    for i, j in CELLS:
        x = zonaris.calc_X(COORDS, GRID_X[i], GRID_Y[j])
        w = zonaris.calc_W(COORDS, GRID_X[i], GRID_Y[j], BANDWIDTH)
        np.testing.assert_allclose(w, gaussian(i, j), rtol=1e-15)
        p = zonaris.produit_diag_transp(x, w)
        s = zonaris.produit_restr(zonaris.inverse(zonaris.produit(p, x)), p)
        for z in variables("quantit", TRAITS):
            bx, by = wls_slopes(z, gaussian(i, j), i, j)
            close(s[0] @ z, bx)
            close(s[1] @ z, by)


SYSTEMIC = [
    ("wombling_quantit", "quantit", TRAITS, (), gaussian),
    ("wombling_aflp", "aflp", SCORES, (), gaussian),
    ("wombling_codo", "codo", GENOTYPES, (N_ALLELES,), gaussian),
    ("wombling_aflp_rg", "aflp", SCORES, (DIST,), exponential),
    ("wombling_codo_rg", "codo", GENOTYPES, (N_ALLELES, DIST), exponential),
]


@pytest.mark.parametrize("driver, kind, data, extra, kernel", SYSTEMIC, ids=[s[0] for s in SYSTEMIC])
def test_systemic_surfaces_sum_the_weighted_fits(driver, kind, data, extra, kernel):
    surface = getattr(zonaris, driver)(COORDS, data, *extra, GRID_X, GRID_Y, BANDWIDTH)
    assert surface.magnitude.shape == (GRID_X.size, GRID_Y.size)
    for i, j in CELLS:
        slopes = [wls_slopes(z, kernel(i, j), i, j) for z in variables(kind, data)]
        close(surface.magnitude[i, j], sum(np.hypot(bx, by) for bx, by in slopes))
        close(surface.angle[i, j], sum(direction(bx, by) for bx, by in slopes) / (2 * len(slopes)))


SINGLE = [
    ("systemic_allelic_quantit", TRAITS, (2,), (), gaussian, lambda: TRAITS[:, 1], None),
    ("systemic_allelic_codom", GENOTYPES, (2, 4), (), gaussian,
     lambda: (GENOTYPES[:, 2] == 4) + (GENOTYPES[:, 3] == 4) * 1.0, None),
    ("systemic_allelic_codom_rg", GENOTYPES, (1, 2), (DIST,), exponential,
     lambda: (GENOTYPES[:, 0] == 2) + (GENOTYPES[:, 1] == 2) * 1.0, None),
    ("systemic_allelic_dom", SCORES, (3,), (), gaussian,
     lambda: (SCORES[:, 2] == 1.0) * 1.0, lambda: (SCORES[:, 2] == 0.0) * 1.0),
    ("systemic_allelic_dom_rg", SCORES, (4,), (DIST,), exponential,
     lambda: (SCORES[:, 3] == 1.0) * 1.0, lambda: (SCORES[:, 3] == 0.0) * 1.0),
]


@pytest.mark.parametrize("driver, data, chosen, extra, kernel, present, absent", SINGLE,
                         ids=[s[0] for s in SINGLE])
def test_single_variable_surfaces_are_the_weighted_fit(driver, data, chosen, extra, kernel,
                                                       present, absent):
    result = getattr(zonaris, driver)(COORDS, data, *chosen, *extra, GRID_X, GRID_Y, BANDWIDTH)
    pairs = [(result, present())] if absent is None else [(result.present, present()),
                                                           (result.absent, absent())]
    for surface, z in pairs:
        for i, j in CELLS:
            bx, by = wls_slopes(z, kernel(i, j), i, j)
            close(surface.magnitude[i, j], np.hypot(bx, by))
            close(surface.angle[i, j], direction(bx, by))


def test_missing_trait_value_drops_its_term_not_the_individual():
    # -1.0 and NaN both mean missing; the fit keeps the individual's weight, so
    # the slopes are those with 0.0 in its place.
    traits = TRAITS[:, :1].copy()
    traits[3, 0] = np.nan
    traits_code = traits.copy()
    traits_code[3, 0] = -1.0
    zeroed = traits[:, 0].copy()
    zeroed[3] = 0.0
    with_nan = zonaris.systemic_allelic_quantit(COORDS, traits, 1, GRID_X, GRID_Y, BANDWIDTH)
    with_code = zonaris.systemic_allelic_quantit(COORDS, traits_code, 1, GRID_X, GRID_Y, BANDWIDTH,
                                                 minus_one_as_missing=True)
    assert np.array_equal(with_nan.magnitude, with_code.magnitude)
    for i, j in CELLS:
        close(with_nan.magnitude[i, j], np.hypot(*wls_slopes(zeroed, gaussian(i, j), i, j)))


def test_building_blocks_match_their_numpy_definitions():
    a = rng.normal(size=(4, 3))
    b = rng.normal(size=(3, 5))
    np.testing.assert_allclose(zonaris.produit(a, b), a @ b, rtol=1e-13)
    np.testing.assert_allclose(zonaris.produit_restr(a, b), (a @ b)[1:3], rtol=1e-13)
    w = rng.uniform(size=4)
    np.testing.assert_allclose(zonaris.produit_diag_transp(a, w), a.T * w, rtol=1e-15)
    m = rng.normal(size=(3, 3)) + 3.0 * np.eye(3)
    kept = m.copy()
    np.testing.assert_allclose(zonaris.inverse(m), np.linalg.inv(m), rtol=1e-12)
    assert np.array_equal(m, kept), "the caller's matrix must not be overwritten"
    assert np.array_equal(zonaris.inverse(np.ones((3, 3))), np.eye(3))
    assert np.array_equal(zonaris.calc_X_ps(COORDS), np.column_stack([np.ones(N_IND), COORDS]))
    np.testing.assert_allclose(zonaris.calc_W_rg(DIST, 3, 2, BANDWIDTH), exponential(3, 2),
                               rtol=1e-15)
    assert zonaris.direction(0.0, 1.0) == PI and zonaris.direction(1.0, 0.0) == 0.0
    s = np.array([[1.0, 0.0], [0.0, 1.0]])
    assert zonaris.systemic_quantit([[1.0, 0.0], [0.0, 1.0]], s).tolist() == [2.0, PI / 4]
    assert zonaris.systemic_aflp([[0.0], [1.0]], s).tolist() == [2.0, PI / 4]
    assert zonaris.systemic_codo([[1.0, 1.0], [2.0, 2.0]], [2], s).tolist() == [4.0, PI / 4]
