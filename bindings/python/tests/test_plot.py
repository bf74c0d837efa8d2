"""plot() draws what the command line's picture draws; its record says what."""

import os

import pandas as pd
import pytest

import zonaris

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples")
matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")


@pytest.fixture(scope="module")
def sample():
    return pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id")


def test_a_tested_map_has_a_colour_bar_a_legend_both_outlines_and_the_bandwidth(sample, tmp_path):
    t = zonaris.permutation_test(sample, kind="codominant", bandwidth=10, permutations=19,
                                 cells=30, threads=1, null="concordance")
    groups = ["west" if x < 50 else "east" for x in sample["x"]]
    record = t.plot(groups=groups)
    record["axes"].figure.savefig(tmp_path / "map.png")
    assert (tmp_path / "map.png").stat().st_size > 0
    assert "bandwidth 10" in record["title"] and "19 replicates of the concordance null" in record["title"]
    assert record["colour_bar"]["label"] == "studentised statistic z"
    values = t.layers["systemic"].significance["z"][t.status == 0]
    assert record["colour_bar"]["range"] == (values.min(), values.max())
    labels = [e["label"] for e in record["legend"]]
    assert {"not significant", "q < 0.05", "p_fwer < 0.05", "west", "east"} <= set(labels)
    q, fwer = record["outlines"]["q"], record["outlines"]["p_fwer"]
    assert q["linestyle"] != fwer["linestyle"] and fwer["linewidth"] > q["linewidth"]
    # The sample beats every permutation: its global p is the floor 1/(m+1), a bound.
    assert "global p <= 0.05" in t.summary()
    # The Monte Carlo error, as the command line gives it in run.json.
    mc = t.permutation["monte_carlo"]
    assert abs(mc["se_at_alpha"] - (0.05 * 0.95 / 19) ** 0.5) < 1e-15
    assert mc["significant_cells"] == int((t.layers["systemic"].significance["p_fwer"] < 0.05).sum())
    assert mc["share_se"] >= 0 and "Monte Carlo standard error" in t.summary()
    null = t.plot(what="null")
    assert null["observed"] == t.permutation["observed_maximum"]
    assert "global p" in null["legend"][0]["label"]


def test_an_untested_map_has_no_outlines_and_a_choice_draws_its_curve(sample):
    s = zonaris.wombling(sample, kind="codominant", bandwidth=10, cells=30, threads=1)
    record = s.plot(points=False)
    assert record["outlines"] == {}
    assert not any("<" in e["label"] for e in record["legend"])
    with pytest.raises(ValueError, match="no permutation test"):
        s.plot(what="null")
    choice = zonaris.choose_bandwidth(sample, kind="codominant", threads=1)
    # The library's rule: flat from about 10 to 31 on this sample, as the command line says.
    flat = choice.flatness()
    assert flat["flat"] and 10 < flat["lower"] < 11 and 30 < flat["upper"] < 32
    curve = choice.plot()
    assert "chosen" in curve["title"]
    assert curve["flat_range"][0] <= choice.value <= curve["flat_range"][1]

