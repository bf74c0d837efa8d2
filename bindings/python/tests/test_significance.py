"""choose_bandwidth and permutation_test through the package: the analysis
library's results reach the user whole, and the same for any thread count."""

import os

import numpy as np
import pandas as pd
import pytest

import fixture_files as ff
import zonaris

EXAMPLE = os.path.join(ff.SOURCE_DIR, "examples", "codominant.csv")


@pytest.fixture(scope="module")
def table():
    return pd.read_csv(EXAMPLE, index_col="id")


def bits(values):
    return np.ascontiguousarray(values, dtype=np.float64).view(np.uint64)


def test_the_issue_example_chooses_its_bandwidth(table):
    s = zonaris.wombling(table, kind="codominant", bandwidth="cv")
    choice = s.bandwidth_choice
    assert choice.flag == "optimum" and choice.lower < s.bandwidth < choice.upper
    assert s.bandwidth == choice.value
    assert choice.evaluations["score"].min() == choice.evaluations["score"][
        np.argmin(np.abs(choice.evaluations["at"] - choice.value))]
    assert "chosen by cv" in s.summary()


def test_the_choice_does_not_depend_on_threads(table):
    one = zonaris.choose_bandwidth(table, kind="codominant", criterion="aicc", threads=1)
    four = zonaris.choose_bandwidth(table, kind="codominant", criterion="aicc", threads=4)
    assert bits(one.value) == bits(four.value)
    assert np.array_equal(one.evaluations, four.evaluations)


def test_a_choice_at_the_end_of_its_range_gives_no_bandwidth(table):
    choice = zonaris.choose_bandwidth(table, kind="codominant", lower=40.0, upper=60.0)
    assert choice.flag != "optimum" and np.isnan(choice.value)
    with pytest.raises(ValueError, match="^bandwidth: no cv optimum"):
        choice.bandwidth()


@pytest.mark.parametrize("arguments, name", [
    (dict(criterion="gcv"), "criterion"), (dict(leave_out="pair"), "leave_out"),
    (dict(lower=-1.0), "lower"), (dict(locus="L1"), "allele"),
])
def test_bandwidth_arguments_are_checked(table, arguments, name):
    with pytest.raises(ValueError, match=rf"^{name}: "):
        zonaris.choose_bandwidth(table, kind="codominant", **arguments)


def test_permutation_surfaces(table):
    plain = zonaris.wombling(table, kind="codominant", bandwidth=10)
    tested = zonaris.permutation_test(table, kind="codominant", bandwidth=10, permutations=49,
                                      seed=7, threads=1)
    again = zonaris.permutation_test(table, kind="codominant", bandwidth=10, permutations=49,
                                     seed=7, threads=3)
    assert np.array_equal(bits(plain.magnitude), bits(tested.magnitude))
    layer = tested.layers["systemic"]
    value = layer.status == 0
    for name in ("p", "p_fwer", "q", "z"):
        values = layer.significance[name]
        assert np.array_equal(bits(values), bits(again.layers["systemic"].significance[name]))
        assert np.isnan(values[~value]).all()
        if name != "z":
            assert ((values[value] > 0.0) & (values[value] <= 1.0)).all()
    assert (layer.significance["p"][value] >= 1.0 / 50).all()
    assert tested.permutation["tested_cells"] == value.sum()
    assert tested.permutation["null_maxima"].shape == (49,)
    assert {"p", "p_fwer", "q", "z"} <= set(tested.to_dataframe().columns)


def test_strata_are_one_per_individual(table):
    with pytest.raises(ValueError, match="^strata: "):
        zonaris.permutation_test(table, kind="codominant", bandwidth=10, permutations=9,
                                 null="free", strata=[1, 2, 3])
    regions = np.where(table.x > 50, "east", "west")
    s = zonaris.permutation_test(table, kind="codominant", bandwidth=10, permutations=9,
                                 null="free", strata=regions)
    assert s.permutation["stratified"]


def test_the_packages_version_is_the_librarys():
    from zonaris._analysis import version
    assert zonaris.__version__ == version()


def test_the_free_null_is_the_default_and_the_concordance_null_keeps_its_bits(table):
    concordance = zonaris.permutation_test(table, kind="codominant", bandwidth=10,
                                           permutations=19, cells=30, threads=1,
                                           null="concordance")
    again = zonaris.permutation_test(table, kind="codominant", bandwidth=10, permutations=19,
                                     cells=30, threads=4, null="concordance")
    free = zonaris.permutation_test(table, kind="codominant", bandwidth=10, permutations=19,
                                    cells=30)
    assert free.permutation["null"] == "free"
    assert concordance.permutation["null"] == "concordance"
    assert concordance.permutation["generator"] == "splitmix64-torus-v1"
    assert free.permutation["generator"] == "splitmix64-fisher-yates-v1"
    assert "19 replicates of the concordance null" in concordance.summary()
    for name in ("p", "p_fwer", "q", "z"):
        values = concordance.layers["systemic"].significance[name]
        assert np.array_equal(bits(values), bits(again.layers["systemic"].significance[name]))
    assert not np.array_equal(bits(concordance.layers["systemic"].significance["z"]),
                              bits(free.layers["systemic"].significance["z"]))


@pytest.mark.parametrize("arguments, message", [
    (dict(null="smooth"), "^null: expected 'free' or 'concordance'"),
    (dict(strata=[1] * 198, null="concordance"), "^strata: restrict the free permutation only"),
    (dict(null="concordance", locus="L1", allele="108"), "^null: the concordance null needs"),
])
def test_the_nulls_refusals(table, arguments, message):
    with pytest.raises(ValueError, match=message):
        zonaris.permutation_test(table, kind="codominant", bandwidth=10, permutations=9,
                                 cells=10, **arguments)
