"""The table rules through the Python host: the shared case file (read by the
C++ and R tests too), Python's wording of a refused cell, strata and
standardised traits."""

import os

import numpy as np
import pandas as pd
import pytest

import zonaris
from zonaris import _tables as tb
from zonaris import samples as sm

import fixture_files as ff

CASES = os.path.join(ff.SOURCE_DIR, "tests", "fixtures", "tables", "cases.tsv")
KINDS = {"quantitative": 0, "dominant": 1}


def read_cases():
    if not os.path.exists(CASES):
        return [pytest.param(None, marks=pytest.mark.skip(reason="needs the repository's "
                                                             "tests/fixtures/tables"))]
    cases = []
    with open(CASES, encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            name, kind, layout, header, cells, expected = line.rstrip("\n").split("\t")
            rows = [row.split(",") for row in cells.split("|")]
            cases.append((name, kind, layout, header.split(","), rows, expected))
    return cases


def expected_values(expected):
    return np.array([[float(v) for v in row.split(",")] for row in expected.split("|")])


@pytest.mark.parametrize("case", read_cases(), ids=lambda c: c[0] if c else "none")
def test_the_shared_table_cases(case):
    name, kind, layout, header, rows, expected = case
    columns = [[row[c] for row in rows] for c in range(len(header))]
    frame = pd.DataFrame({"x": np.arange(len(rows), dtype=float),
                          "y": np.arange(len(rows), dtype=float) ** 2,
                          **{h: pd.Series(col, dtype=object) for h, col in zip(header, columns)}})
    read = (lambda: sm.from_table(frame, kind, genotypes=layout)) if kind == "codominant" else \
        (lambda: sm.from_table(frame, kind))
    if expected.startswith("refused"):
        _, argument, row, column = expected.split()
        row, column = int(row), int(column)
        # Python's wording: the 1-based row and the column's name.
        where = (f"row {row + 1}, " if row >= 0 else "") + f"column '{header[column]}'"
        with pytest.raises(ValueError) as refused:
            read()
        assert str(refused.value).startswith(f"data: {where}: "), str(refused.value)
        return
    values = read().data
    assert np.array_equal(values, expected_values(expected), equal_nan=True)


def test_a_refused_huge_field_is_quoted_by_its_prefix():
    frame = pd.DataFrame({"x": [0.0, 1.0], "y": [0.0, 2.0], "t": ["1", "A" * 100000]})
    with pytest.raises(ValueError, match=r"^data: row 2, column 't': 'A{40}…' \(100000 bytes\) "
                                         r"is not a number"):
        sm.from_table(frame, "quantitative")


def test_text_coordinates_follow_the_number_rule():
    frame = pd.DataFrame({"x": ["0", "1e400"], "y": [0.0, 1.0], "t": [1.0, 2.0]})
    with pytest.raises(ValueError, match=r"^coords: row 2, column 'x': coordinate '1e400' is "
                                         r"too large"):
        sm.from_table(frame, "quantitative")


def test_messages_name_this_packages_arguments():
    frame = pd.DataFrame({"x": [0.0, 1.0, 2.0], "y": [0.0, 1.0, 3.0], "L1": ["1/2", "3", "2/2"]})
    with pytest.raises(ValueError, match="partial_genotypes='missing'"):
        sm.from_table(frame, "codominant")
    assert sm.from_table(frame, "codominant", partial_genotypes="missing").data[1, 0] == 0.0


@pytest.fixture
def table():
    return pd.read_csv(os.path.join(ff.SOURCE_DIR, "examples", "codominant.csv"))


@pytest.mark.parametrize("labels, message", [
    (lambda n: [None] * n, "row 1: the stratum is missing"),
    (lambda n: ["a"] * (n - 1) + [""], "row {n}: the stratum is missing"),
    (lambda n: ["a"] * (n - 1) + [float("nan")], "row {n}: the stratum is missing"),
    (lambda n: list(range(n)), "gives every individual a stratum of its own"),
])
def test_strata_are_refused_as_on_the_command_line(table, labels, message):
    n = len(table)
    with pytest.raises(ValueError, match="^strata: .*" + message.replace("{n}", str(n))):
        zonaris.permutation_test(table, kind="codominant", ignore=["id"], bandwidth=10,
                                 permutations=9, null="free", strata=labels(n))


def test_strata_may_name_a_column_which_leaves_the_data(table):
    table = table.assign(region=np.where(table.x > 50, "east", "west"))
    by_name = zonaris.permutation_test(table, kind="codominant", ignore=["id"], bandwidth=10,
                                       permutations=19, null="free", strata="region")
    by_labels = zonaris.permutation_test(table.drop(columns="region"), kind="codominant",
                                         ignore=["id"], bandwidth=10, permutations=19,
                                         null="free", strata=table.region.tolist())
    assert np.array_equal(by_name.layers["systemic"].significance["p"],
                          by_labels.layers["systemic"].significance["p"], equal_nan=True)
    with pytest.raises(ValueError, match="^strata: column 'region' is in columns"):
        zonaris.permutation_test(table, kind="codominant", columns=["L1", "region"],
                                 bandwidth=10, permutations=9, null="free", strata="region")


def test_standardised_traits_have_mean_zero_and_unit_deviation():
    path = os.path.join(ff.SOURCE_DIR, "examples", "quantitative.csv")
    table = pd.read_csv(path)
    s = sm.from_table(table, "quantitative", ignore=["id"], standardise=True)
    raw = table.drop(columns=["id", "x", "y"]).to_numpy(dtype=float)
    expected = (raw - np.nanmean(raw, axis=0)) / np.nanstd(raw, axis=0, ddof=1)
    assert np.allclose(s.data, expected, rtol=0, atol=1e-12, equal_nan=True)
    constant = table.assign(wing=5.0)
    with pytest.raises(ValueError, match="^standardise: column 'wing': the trait has standard "
                                         "deviation 0"):
        sm.from_table(constant, "quantitative", ignore=["id"], standardise=True)
