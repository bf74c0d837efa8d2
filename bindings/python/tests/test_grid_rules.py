"""The grid rules' shared cases (tests/fixtures/grid/cases.tsv), through the
package's own functions: the same grids, masks, layer names and refusals as
the library's C++ test and R."""

import os

import numpy as np
import pytest

from zonaris import _analysis as an
from zonaris import grid

from fixture_files import SOURCE_DIR

CASES = os.path.join(SOURCE_DIR, "tests", "fixtures", "grid", "cases.tsv")


def _cases():
    if not os.path.exists(CASES):
        return []
    with open(CASES, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f][1:]
    return [pytest.param(*row[1:], id=row[0]) for row in rows if len(row) == 5]


def _coords(text):
    pairs = [] if text == "-" else [p.split(" ") for p in text.split("|")]
    return np.array(pairs, dtype=float).reshape(-1, 2)


def _fields(text):
    return {} if text == "-" else dict(item.split("=", 1) for item in text.split(";"))


def _numbers(text):
    return np.array([float(v) for v in text.split(",")] if text else [], dtype=float)


def _mask_text(mask):
    return "mask=" + ",".join(f"{v:g}" for v in np.asarray(mask).ravel(order="F"))


def _run(rule, coords, args):
    xy = _coords(coords)
    gx, gy = _numbers(args.get("grid_x", "")), _numbers(args.get("grid_y", ""))
    if rule == "grid":
        spacing = {k: float(args[k]) if k != "cells" or "." in args[k] else int(args[k])
                   for k in ("cells", "step", "margin") if k in args}
        x, y = grid.make_grid(xy, **spacing)
        return x, y
    if rule == "check":
        grid.check_grid(gx, gy, None if "mask" not in args
                        else _numbers(args["mask"]).reshape(len(gx), len(gy), order="F"))
        return "ok"
    if rule == "corners":
        return "corners=" + "|".join(f"{x:g} {y:g}" for x, y in grid.convex_hull(xy))
    if rule == "hull":
        return _mask_text(grid.hull_mask(xy, gx, gy))
    if rule == "near":
        return _mask_text(grid.near_mask(xy, gx, gy, float(args["distance"])))
    if rule == "mask":
        # The choice as a host's mask over a small scene: none, the hull, or near:D.
        scene = np.array([[0.0, 0.0], [1.0, 0.0], [0.0, 1.0]])
        sx, sy = np.array([0.0, 10.0]), np.array([0.0])
        mask = grid.make_mask(args["choice"], scene, sx, sy)
        if (mask == 1.0).all():
            return "rule=none"
        if np.array_equal(mask, grid.hull_mask(scene, sx, sy)) and "near" not in args["choice"]:
            return "rule=hull"
        d = float(args["choice"][len("near:"):])
        assert np.array_equal(mask, grid.near_mask(scene, sx, sy, d))
        return f"rule=near;distance={d:g}"
    if rule == "layer":
        return "name=" + grid.layer_name(int(args["layer"]), args.get("variable", ""),
                                         args.get("allele", ""))
    if rule == "support":
        t = an.thresholds({k: float(v) for k, v in args.items()})
        return f"thresholds={t.min_sites_eff:g},{t.min_rcond:g},{t.min_n_eff:g}"
    raise AssertionError(f"unknown rule {rule}")


@pytest.mark.parametrize("rule, coords, arguments, expected", _cases())
def test_grid_rule_cases(rule, coords, arguments, expected):
    args = _fields(arguments)
    if expected.startswith("refused "):
        argument = expected.split(" ")[1]
        with pytest.raises(ValueError, match=f"^{argument}: "):
            _run(rule, coords, args)
        return
    if rule == "mask" and expected == "rule=other":
        with pytest.raises(ValueError, match="^mask: .* is neither none, hull, near:D"):
            _run(rule, coords, args)
        return
    got = _run(rule, coords, args)
    if rule == "grid":
        x, y = got
        if expected.startswith("size="):
            assert f"size={len(x)}x{len(y)}" == expected
        else:
            want = _fields(expected)
            assert np.array_equal(x, _numbers(want["x"])) and np.array_equal(y, _numbers(want["y"]))
    else:
        assert got == expected


def test_cases_are_found():
    assert _cases(), f"no grid cases at {CASES}"


def test_an_empty_grid_is_named_as_such():
    import pandas as pd
    import zonaris
    table = pd.DataFrame({"x": [0.0, 1.0, 0.0, 1.0], "y": [0.0, 0.0, 1.0, 1.0],
                          "t": [1.0, 2.0, 3.0, 4.0]})
    with pytest.raises(ValueError, match="^grid_x: the grid is empty"):
        zonaris.wombling(table, "quantitative", bandwidth=1.0, grid_x=[], grid_y=[0.0])
