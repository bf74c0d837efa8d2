"""Every argument check of the Python host: a bad argument raises ValueError
naming it, before anything reaches the library."""

import numpy as np
import pytest

import zonaris

COORDS = np.array([[0.2, 0.1], [1.1, 2.0], [2.5, 0.7], [3.9, 1.8], [0.8, 3.0], [3.0, 2.9]])
TRAITS = np.arange(12.0).reshape(6, 2)
SCORES = np.array([[0, 1], [1, 1], [1, 0], [0, 0], [1, 0], [0, 1]], dtype=float)
GENOTYPES = np.array([[1, 2, 3, 5], [2, 2, 4, 4], [1, 1, 5, 3],
                      [2, 1, 3, 3], [0, 1, 4, 5], [1, 2, 0, 0]], dtype=float)
GRID_X, GRID_Y = [0.0, 1.5, 4.0], [0.0, 1.0, 2.5, 5.0]
DIST = np.ones((6, 3, 4))

# Valid keyword arguments of each driver; each case below breaks one of them.
VALID = {
    "wombling_quantit": dict(coords=COORDS, data=TRAITS),
    "wombling_aflp": dict(coords=COORDS, data=SCORES),
    "wombling_codo": dict(coords=COORDS, data=GENOTYPES, n_alleles=[2, 3]),
    "wombling_aflp_rg": dict(coords=COORDS, data=SCORES, dist=DIST),
    "wombling_codo_rg": dict(coords=COORDS, data=GENOTYPES, n_alleles=[2, 3], dist=DIST),
    "systemic_allelic_quantit": dict(coords=COORDS, data=TRAITS, trait=2),
    "systemic_allelic_codom": dict(coords=COORDS, data=GENOTYPES, locus=2, allele=4),
    "systemic_allelic_codom_rg": dict(coords=COORDS, data=GENOTYPES, locus=2, allele=4, dist=DIST),
    "systemic_allelic_dom": dict(coords=COORDS, data=SCORES, locus=2),
    "systemic_allelic_dom_rg": dict(coords=COORDS, data=SCORES, locus=2, dist=DIST),
}
for arguments in VALID.values():
    arguments.update(grid_x=GRID_X, grid_y=GRID_Y, bandwidth=1.5)

ALL = list(VALID)
RG = [d for d in ALL if d.endswith("_rg")]
CODO = ["wombling_codo", "wombling_codo_rg"]

# (what is wrong, drivers it applies to, replaced arguments, argument named)
CASES = [
    ("coords has 3 columns", ALL, dict(coords=np.zeros((6, 3))), "coords"),
    ("coords is 1-d", ALL, dict(coords=np.zeros(12)), "coords"),
    ("coords holds NaN", ALL, dict(coords=np.where(COORDS == 2.5, np.nan, COORDS)), "coords"),
    ("coords holds strings", ALL, dict(coords=[["a", "b"]] * 6), "coords"),
    ("coords holds numeric strings", ALL, dict(coords=[["1", "2"]] * 6), "coords"),
    ("no individuals", ["wombling_quantit"], dict(coords=np.zeros((0, 2)), data=np.zeros((0, 1))),
     "coords"),
    ("data has 5 rows", ALL, dict(data=np.zeros((5, 4))), "data"),
    ("data is 3-d", ALL, dict(data=np.zeros((6, 2, 2))), "data"),
    ("data is complex", ALL, dict(data=np.zeros((6, 4), dtype=complex)), "data"),
    ("data has no column", ["wombling_quantit", "wombling_aflp"], dict(data=np.zeros((6, 0))),
     "data"),
    ("codominant data has one column", CODO, dict(data=np.ones((6, 1)), n_alleles=[]), "data"),
    ("codominant data has one column", ["systemic_allelic_codom"], dict(data=np.ones((6, 1))),
     "data"),
    ("allele code of another locus", CODO, dict(data=np.where(GENOTYPES == 5, 1, GENOTYPES)),
     "data"),
    ("allele code not whole", CODO, dict(data=np.where(GENOTYPES == 5, 4.5, GENOTYPES)), "data"),
    ("n_alleles too short", CODO, dict(n_alleles=[2]), "n_alleles"),
    ("n_alleles fractional", CODO, dict(n_alleles=[2.0, 2.5]), "n_alleles"),
    ("n_alleles negative", CODO, dict(n_alleles=[2, -3]), "n_alleles"),
    ("n_alleles 2-d", CODO, dict(n_alleles=[[2, 3]]), "n_alleles"),
    ("n_alleles strings", CODO, dict(n_alleles=["2", "3"]), "n_alleles"),
    ("grid_x is 2-d", ALL, dict(grid_x=[GRID_X]), "grid_x"),
    ("grid_y holds inf", ALL, dict(grid_y=[0.0, np.inf, 2.0, 3.0]), "grid_y"),
    ("grid too large for 32-bit offsets", ["wombling_quantit"],
     dict(grid_x=np.zeros(50000), grid_y=np.zeros(50000)), "grid_y"),
    ("bandwidth zero", ALL, dict(bandwidth=0.0), "bandwidth"),
    ("bandwidth negative", ALL, dict(bandwidth=-1.5), "bandwidth"),
    ("bandwidth NaN", ALL, dict(bandwidth=np.nan), "bandwidth"),
    ("bandwidth a vector", ALL, dict(bandwidth=[1.0, 2.0]), "bandwidth"),
    ("bandwidth a string", ALL, dict(bandwidth="1.5"), "bandwidth"),
    ("mask transposed", ALL, dict(mask=np.ones((4, 3))), "mask"),
    ("mask flat", ALL, dict(mask=np.ones(12)), "mask"),
    ("dist of another grid", RG, dict(dist=np.ones((6, 4, 3))), "dist"),
    ("dist one cell short", RG, dict(dist=np.ones((6, 11))), "dist"),
    ("dist holds NaN", RG, dict(dist=np.full((6, 3, 4), np.nan)), "dist"),
    ("trait 0", ["systemic_allelic_quantit"], dict(trait=0), "trait"),
    ("trait past the last column", ["systemic_allelic_quantit"], dict(trait=3), "trait"),
    ("trait not an integer", ["systemic_allelic_quantit"], dict(trait=1.5), "trait"),
    ("trait a bool", ["systemic_allelic_quantit"], dict(trait=True), "trait"),
    ("codominant locus past the last pair", ["systemic_allelic_codom", "systemic_allelic_codom_rg"],
     dict(locus=3), "locus"),
    ("dominant locus past the last column", ["systemic_allelic_dom", "systemic_allelic_dom_rg"],
     dict(locus=3), "locus"),
    ("locus 0", ["systemic_allelic_dom", "systemic_allelic_codom"], dict(locus=0), "locus"),
    ("allele 0 (the missing code)", ["systemic_allelic_codom", "systemic_allelic_codom_rg"],
     dict(allele=0), "allele"),
    ("allele beyond int", ["systemic_allelic_codom"], dict(allele=2**31), "allele"),
    # What the analysis library refuses, as the command-line program does.
    ("-1 in traits", ["wombling_quantit", "systemic_allelic_quantit"],
     dict(data=np.where(TRAITS == 5, -1.0, TRAITS)), "data"),
    ("-1 in scores", ["wombling_aflp", "systemic_allelic_dom"],
     dict(data=np.where(SCORES == 0, -1.0, SCORES)), "data"),
    ("a dominant score of 2", ["wombling_aflp", "wombling_aflp_rg", "systemic_allelic_dom",
                               "systemic_allelic_dom_rg"],
     dict(data=np.where(SCORES == 0, 2.0, SCORES)), "data"),
    ("an infinite trait", ["wombling_quantit", "systemic_allelic_quantit"],
     dict(data=np.where(TRAITS == 5, np.inf, TRAITS)), "data"),
    ("a trait whose square overflows", ["wombling_quantit", "systemic_allelic_quantit"],
     dict(data=np.where(TRAITS == 5, -1e155, TRAITS)), "data"),
    ("a coordinate whose square overflows", ALL, dict(coords=np.where(COORDS == 2.5, 1e155, COORDS)),
     "coords"),
    ("an odd number of genotype columns", CODO, dict(data=GENOTYPES[:, :3], n_alleles=[2]), "data"),
    ("an allele absent from its locus", ["systemic_allelic_codom", "systemic_allelic_codom_rg"],
     dict(allele=1), "allele"),
    ("a locus past the last pair of 3 columns", ["systemic_allelic_codom"],
     dict(data=GENOTYPES[:, :3]), "data"),
]

PARAMS = [pytest.param(driver, change, name, id=f"{driver}: {why}")
          for why, drivers, change, name in CASES for driver in drivers]


def test_valid_arguments_pass():
    for driver, arguments in VALID.items():
        getattr(zonaris, driver)(**arguments)


@pytest.mark.parametrize("driver, change, name", PARAMS)
def test_driver_rejects(driver, change, name):
    with pytest.raises(ValueError, match=rf"^{name}: "):
        getattr(zonaris, driver)(**{**VALID[driver], **change})


S = np.zeros((2, 6))
BLOCK_CASES = [
    ("produit inner sizes differ", zonaris.produit, (np.ones((2, 3)), np.ones((2, 2))), "b"),
    ("produit of a vector", zonaris.produit, (np.ones(3), np.ones((3, 1))), "a"),
    ("produit_restr with 2 rows", zonaris.produit_restr, (np.ones((2, 2)), np.ones((2, 2))), "a"),
    ("produit_restr inner sizes differ", zonaris.produit_restr, (np.ones((3, 3)), np.ones((2, 2))),
     "b"),
    ("produit_diag_transp short w", zonaris.produit_diag_transp, (np.ones((3, 2)), [1.0, 2.0]), "w"),
    ("inverse not square", zonaris.inverse, (np.ones((3, 2)),), "a"),
    ("calc_X coords 1-d", zonaris.calc_X, (np.ones(4), 0.0, 0.0), "coords"),
    ("calc_X x0 a vector", zonaris.calc_X, (COORDS, [0.0, 1.0], 0.0), "x0"),
    ("calc_X_ps coords 3 columns", zonaris.calc_X_ps, (np.ones((2, 3)),), "coords"),
    ("calc_W bandwidth a string", zonaris.calc_W, (COORDS, 0.0, 0.0, "2"), "bandwidth"),
    ("calc_W y0 a string", zonaris.calc_W, (COORDS, 0.0, "0", 1.0), "y0"),
    ("calc_W_rg ix past the grid", zonaris.calc_W_rg, (DIST, 3, 0, 1.0), "ix"),
    ("calc_W_rg iy negative", zonaris.calc_W_rg, (DIST, 0, -1, 1.0), "iy"),
    ("calc_W_rg dist flat", zonaris.calc_W_rg, (np.ones(72), 0, 0, 1.0), "dist"),
    ("direction of a string", zonaris.direction, ("1", 0.0), "a"),
    ("direction of a vector", zonaris.direction, (1.0, [0.0, 1.0]), "b"),
    ("systemic_quantit slopes of 5 individuals", zonaris.systemic_quantit,
     (TRAITS, np.zeros((2, 5))), "slopes"),
    ("systemic_aflp slopes transposed", zonaris.systemic_aflp, (SCORES, np.zeros((6, 2))), "slopes"),
    ("systemic_quantit data 1-d", zonaris.systemic_quantit, (np.ones(6), S), "data"),
    ("systemic_codo n_alleles short", zonaris.systemic_codo, (GENOTYPES, [2], S), "n_alleles"),
    ("systemic_codo code out of range", zonaris.systemic_codo, (GENOTYPES, [2, 2], S), "data"),
    ("systemic_codo n_alleles_total fractional", zonaris.systemic_codo,
     (GENOTYPES, [2, 3], S, 2.5), "n_alleles_total"),
]


@pytest.mark.parametrize("function, args, name", [pytest.param(*c[1:], id=c[0]) for c in BLOCK_CASES])
def test_building_block_rejects(function, args, name):
    with pytest.raises(ValueError, match=rf"^{name}: "):
        function(*args)


def test_missing_library_is_a_clear_error(tmp_path):
    with pytest.raises(OSError, match="ZONARIS_LIBRARY"):
        zonaris.load(tmp_path / "nowhere" / "zonaris.so")


def test_minus_one_as_missing_on_request_and_results_that_are_not_finite_are_marked():
    traits = np.array([[1.0], [-1.0], [3.0], [4.0], [2.0], [5.0]])
    a = zonaris.wombling_quantit(COORDS, traits, GRID_X, GRID_Y, 1.5, minus_one_as_missing=True)
    b = zonaris.wombling_quantit(COORDS, np.where(traits == -1.0, np.nan, traits), GRID_X, GRID_Y, 1.5)
    assert np.array_equal(a.status, b.status)
    assert np.array_equal(a.magnitude, b.magnitude, equal_nan=True)
    v = 1e154  # squares that fit, sums that do not
    huge = np.array([[v, v], [-v, v], [v, -v], [-v, -v], [v, v], [-v, v]])
    s = zonaris.wombling_quantit(COORDS, huge, GRID_X, GRID_Y, 0.5,
                                 min_support={"sites": 0, "rcond": 0})
    assert (s.status == 3).any() and np.isin(s.status, [0, 2, 3]).all()
    assert np.isnan(s.magnitude[s.status != 0]).all()


def test_libraries_are_found_in_the_package_then_build_then_the_sample_map_build(tmp_path,
                                                                               monkeypatch):
    from zonaris import _library
    monkeypatch.delenv("ZONARIS_LIBRARY", raising=False)
    monkeypatch.delenv("ZONARIS_ANALYSIS_LIBRARY", raising=False)
    monkeypatch.setattr(_library, "_HERE", str(tmp_path / "package"))
    monkeypatch.setattr(_library, "_SOURCE_TREE", str(tmp_path / "tree"))
    places = [tmp_path / "package" / "_lib", tmp_path / "tree" / "build" / "src",
              tmp_path / "tree" / "out" / "build" / "src"]
    for place in reversed(places):  # scripts/sample-map's build, then build/, then the package's
        (place / "analysis").mkdir(parents=True)
        (place / "zonaris.so").touch()
        analysis = place / ("zonaris_analysis.so" if place.name == "_lib" else
                            "analysis/zonaris_analysis.so")
        analysis.touch()
        assert zonaris.default_path() == str(place / "zonaris.so")
        assert zonaris.default_analysis_path() == str(analysis)
