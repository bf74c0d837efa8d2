"""Boundary objects through the package: the command line's table, the
outlines' WKT, and the summary."""

import os
import re
import subprocess

import numpy as np
import pandas as pd
import pytest

import fixture_files as ff
import zonaris
from zonaris.boundaries import _cell_edges, _outline_wkt

EXAMPLE = os.path.join(ff.SOURCE_DIR, "examples", "codominant.csv")
PROGRAM = os.environ.get("ZONARIS_MAP", "")


def bits(values):
    return np.ascontiguousarray(values, dtype=np.float64).view(np.uint64)


def polygons(wkt):
    """The rings of a WKT MULTIPOLYGON: [[outer, hole, ...], ...], each ring a list of (x, y)."""
    body = wkt[len("MULTIPOLYGON ("):-1]
    out = []
    for polygon in re.findall(r"\(\((.*?)\)\)", body):
        out.append([[tuple(float(v) for v in point.split()) for point in ring.split(", ")]
                    for ring in polygon.split("), (")])
    return out


def area(ring):
    return abs(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:]))) / 2.0


@pytest.fixture(scope="module")
def tested():
    frame = pd.read_csv(EXAMPLE, index_col="id")
    return zonaris.permutation_test(frame, kind="codominant", bandwidth=10, cells=40,
                                    permutations=49, seed=3, cluster_z=2.5, threads=2)


@pytest.mark.skipif(not os.path.exists(PROGRAM), reason="needs zonaris-map (ZONARIS_MAP)")
def test_the_objects_are_the_programs(tmp_path, tested):
    subprocess.run([PROGRAM, EXAMPLE, "--kind", "codominant", "--ignore", "id", "--bandwidth",
                    "10", "--cells", "40", "--permutations", "49", "--seed", "3", "--cluster-z",
                    "2.5", "--picture", "none", "--quiet", "--out", str(tmp_path)], check=True)
    expected = pd.read_csv(tmp_path / "systemic_boundaries.csv", float_precision="round_trip")
    got = zonaris.boundaries(tested)
    assert len(got) == len(expected) > 0
    for column in got.columns:
        if column == "geometry":
            continue
        if column.startswith("variable_"):
            assert list(got[column]) == list(expected[column]), column
            continue
        assert np.array_equal(bits(got[column]), bits(expected[column].to_numpy(float))), column


def test_each_outline_covers_its_objects_cells(tested):
    table = zonaris.boundaries(tested)
    for row in table.itertuples():
        parts = polygons(row.geometry)
        covered = sum(area(p[0]) - sum(area(h) for h in p[1:]) for p in parts)
        assert covered == pytest.approx(row.area, rel=1e-12)
    assert "boundary objects (touching cells with z >= 2.5)" in tested.summary()


def test_touching_corners_make_parts_and_enclosed_cells_holes():
    # A ring of eight cells around an empty one, and a cell touching its
    # corner: two parts, the first with a hole.
    inside = np.zeros((5, 5), dtype=bool)
    inside[0:3, 0:3] = True
    inside[1, 1] = False
    inside[3, 3] = True
    parts = polygons(_outline_wkt(inside, _cell_edges([0, 1, 2, 3, 4]), _cell_edges([0, 1, 2, 3, 4])))
    assert sorted(len(p) for p in parts) == [1, 2]
    rings = sorted(parts, key=len)
    assert area(rings[0][0]) == 1.0
    assert area(rings[1][0]) == 9.0 and area(rings[1][1]) == 1.0


def test_only_a_tests_result_has_objects():
    with pytest.raises(ValueError, match="^result: "):
        zonaris.boundaries(None)
