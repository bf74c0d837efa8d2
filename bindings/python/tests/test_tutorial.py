"""The tutorial runs from loading to the published figures and table, on the
bundled sample and on adegenet's sim2pop (exported from R, when R and
adegenet are installed)."""

import os
import shutil
import subprocess
import sys

import pytest

TUTORIAL = os.path.join(os.path.dirname(__file__), "..", "tutorial", "tutorial.py")
EXPORT_SIM2POP = (
    'library(adegenet); data(sim2pop); d <- genind2df(sim2pop, sep = "/", usepop = TRUE); '
    'd$x <- sim2pop@other$xy[, 1]; d$y <- sim2pop@other$xy[, 2]; '
    'write.csv(d, commandArgs(TRUE)[1], row.names = FALSE)')


def test_the_tutorial_writes_its_figures_and_table(tmp_path):
    pytest.importorskip("matplotlib")
    args = [sys.executable, TUTORIAL, str(tmp_path / "out")]
    rscript = shutil.which("Rscript")
    sim2pop = tmp_path / "sim2pop.csv"
    if rscript and subprocess.run([rscript, "-e", EXPORT_SIM2POP, str(sim2pop)],
                                  capture_output=True).returncode == 0:
        args.append(str(sim2pop))
    run = subprocess.run(args, capture_output=True, text=True, env=os.environ)
    assert run.returncode == 0, run.stderr
    wanted = ["bandwidth.png", "map.png", "null.png", "significant_cells.csv"]
    if len(args) == 4:
        wanted.append("sim2pop.png")
    for name in wanted:
        assert (tmp_path / "out" / name).stat().st_size > 0, name
    assert "cells with p_fwer < 0.05" in run.stdout
