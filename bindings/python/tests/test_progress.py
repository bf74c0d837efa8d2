"""progress=True: a text bar on stderr to the end of the work."""

import os

import pandas as pd
import pytest

import zonaris

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples")


@pytest.fixture(scope="module")
def sample():
    return pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id")


def test_progress_true_draws_a_bar_to_the_end_on_stderr(sample, capsys):
    zonaris.permutation_test(sample, kind="codominant", bandwidth=10, permutations=9, cells=20,
                             threads=1, progress=True)
    err = capsys.readouterr().err
    assert err.rstrip().endswith("100%") and "|" in err
    zonaris.wombling(sample, kind="codominant", bandwidth=10, cells=20, threads=1, progress=False)
    assert capsys.readouterr().err == ""
    with pytest.raises(ValueError, match="progress"):
        zonaris.wombling(sample, kind="codominant", bandwidth=10, progress="yes")
