"""Genetic boundaries with zonaris, from samples to a published figure.

Run it from the repository with the package installed (or with
PYTHONPATH=bindings/python):

    python3 bindings/python/tutorial/tutorial.py OUT_DIR [SIM2POP_CSV]

It maps the bundled sample, tests every cell, and writes the figures and the
table of significant cells into OUT_DIR. With SIM2POP_CSV, a table of
adegenet's sim2pop exported from R, it maps that data set too:

    Rscript -e 'library(adegenet); data(sim2pop);
      d <- genind2df(sim2pop, sep = "/", usepop = TRUE);
      d$x <- sim2pop@other$xy[, 1]; d$y <- sim2pop@other$xy[, 2];
      write.csv(d, "sim2pop.csv", row.names = FALSE)'
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")  # files, not windows

import pandas as pd  # noqa: E402

import zonaris  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "..", "examples")


def main(out, sim2pop_csv=None):
    os.makedirs(out, exist_ok=True)

    # 200 simulated diploid individuals, eight microsatellite loci, planar km;
    # two populations meet along x = 50 + 0.25 (y - 30). Read coordinates
    # with round_trip so that they keep every bit.
    sample = pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id",
                         float_precision="round_trip")

    # Cross-validation scores the prediction of allele counts, not the
    # sharpness of a boundary: a curve that is flat over a wide range (the
    # shaded band) means the data do not pick one scale.
    choice = zonaris.choose_bandwidth(sample, kind="codominant", threads=2)
    drawn = choice.plot()
    drawn["axes"].figure.savefig(os.path.join(out, "bandwidth.png"), dpi=120)
    print(f"cross-validation: {choice.value:.4g}, within 1% of its best from "
          f"{drawn['flat_range'][0]:.3g} to {drawn['flat_range'][1]:.3g}")

    # The map at 10 km and the test of every cell: 999 permutations or more
    # for a published map; 199 keep the tutorial short.
    test = zonaris.permutation_test(sample, kind="codominant", bandwidth=10, permutations=199,
                                    seed=1, threads=2)
    print(test.summary())
    drawn = test.plot()
    drawn["axes"].figure.savefig(os.path.join(out, "map.png"), dpi=150, bbox_inches="tight")
    test.plot(what="null")["axes"].figure.savefig(os.path.join(out, "null.png"), dpi=120)

    # The cells as the command line's table, and those that the family-wise
    # test finds significant.
    cells = test.to_dataframe()
    significant = cells[cells["p_fwer"] < 0.05]
    significant.to_csv(os.path.join(out, "significant_cells.csv"), index=False)
    print(f"{len(significant)} cells with p_fwer < 0.05")

    if sim2pop_csv:
        sim = pd.read_csv(sim2pop_csv, float_precision="round_trip")
        populations = sim.pop("pop")
        result = zonaris.permutation_test(sim, kind="codominant", bandwidth=10, permutations=199,
                                          seed=1, cells=60, threads=2)
        drawn = result.plot(groups=populations.tolist())
        drawn["axes"].figure.savefig(os.path.join(out, "sim2pop.png"), dpi=150,
                                     bbox_inches="tight")
        print(result.summary())


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(*sys.argv[1:])
