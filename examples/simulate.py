#!/usr/bin/env python3
"""Simulates the sample data sets of zonaris-map.

Two populations meet along a boundary that runs roughly north-south through a
100 x 60 km study area: west of the line x = 50 + 0.25 (y - 30) lives
population A, east of it population B. The same 198 sampled individuals are
written in four forms:

  codominant.csv        8 microsatellite loci, one column per locus as a/b
  codominant-split.csv  the same genotypes, two columns per locus
  dominant.csv          12 dominant markers scored 0/1
  quantitative.csv      3 traits: 'length' follows a west-east cline,
                        'wing' steps up across the boundary, 'spots' is noise

Missing data are scattered through every file in the codes zonaris-map reads:
empty or NA for traits and scores; empty, NA, 0 or -9 for an allele.

Only the Python standard library is used, and its Mersenne Twister with a
fixed seed, so the files come out the same on every machine:

  python3 examples/simulate.py            # writes next to this script
  python3 examples/simulate.py OUTDIR
"""

import math
import os
import random
import sys

SEED = 20240611
COLS, ROWS = 18, 11
WIDTH, HEIGHT = 100.0, 60.0
N_MICROSATELLITES = 8
N_ALLELES = 6
N_DOMINANT = 12
MISSING_ALLELE_RATE = 0.03
MISSING_VALUE_RATE = 0.02


def boundary_x(y):
    return 50.0 + 0.25 * (y - 30.0)


def population(x, y):
    return 0 if x < boundary_x(y) else 1


def frequencies(rng, n):
    """Allele frequencies from a Dirichlet(0.4, ..., 0.4) draw: uneven, as in
    real populations, and different enough between the two to show."""
    g = [rng.gammavariate(0.4, 1.0) for _ in range(n)]
    total = sum(g)
    return [v / total for v in g]


def draw(rng, freqs):
    u = rng.random()
    acc = 0.0
    for a, f in enumerate(freqs):
        acc += f
        if u < acc:
            return a
    return len(freqs) - 1


def fmt(v):
    return "%.3f" % v


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(SEED)

    individuals = []
    # A jittered lattice: even coverage, so that no corner of the sampled
    # area rests on one or two individuals.
    for row in range(ROWS):
        for col in range(COLS):
            x = (col + 0.5 + rng.uniform(-0.4, 0.4)) * WIDTH / COLS
            y = (row + 0.5 + rng.uniform(-0.4, 0.4)) * HEIGHT / ROWS
            individuals.append(("ind%03d" % (len(individuals) + 1), x, y, population(x, y)))

    # Codominant: allele labels are repeat lengths, 2 bp apart.
    sizes = [[100 + 10 * l + 2 * a for a in range(N_ALLELES)] for l in range(N_MICROSATELLITES)]
    freqs = [[frequencies(rng, N_ALLELES) for _ in range(2)] for _ in range(N_MICROSATELLITES)]
    missing_codes = ["NA", "0", "-9", ""]
    genotypes = []  # per individual, per locus: two labels, None for missing
    for _, _, _, pop in individuals:
        row = []
        for l in range(N_MICROSATELLITES):
            pair = []
            for _ in range(2):
                allele = str(sizes[l][draw(rng, freqs[l][pop])])
                pair.append(None if rng.random() < MISSING_ALLELE_RATE else allele)
            row.append(pair)
        genotypes.append(row)

    def allele_text(a):
        return a if a is not None else rng.choice(missing_codes)

    with open(os.path.join(out_dir, "codominant.csv"), "w") as f:
        f.write("id,x,y," + ",".join("L%d" % (l + 1) for l in range(N_MICROSATELLITES)) + "\n")
        for (name, x, y, _), row in zip(individuals, genotypes):
            cells = []
            for a, b in row:
                if a is None and b is None:
                    cells.append("NA")
                else:
                    cells.append(allele_text(a) + "/" + allele_text(b))
            f.write(",".join([name, fmt(x), fmt(y)] + cells) + "\n")

    with open(os.path.join(out_dir, "codominant-split.csv"), "w") as f:
        header = []
        for l in range(N_MICROSATELLITES):
            header += ["L%d_a" % (l + 1), "L%d_b" % (l + 1)]
        f.write("id,x,y," + ",".join(header) + "\n")
        for (name, x, y, _), row in zip(individuals, genotypes):
            cells = []
            for a, b in row:
                cells += [allele_text(a), allele_text(b)]
            f.write(",".join([name, fmt(x), fmt(y)] + cells) + "\n")

    # Dominant: band-present frequencies that differ between the populations,
    # common on one side and rare on the other.
    band = []
    for _ in range(N_DOMINANT):
        common, rare = rng.uniform(0.6, 0.95), rng.uniform(0.05, 0.4)
        band.append((common, rare) if rng.random() < 0.5 else (rare, common))
    with open(os.path.join(out_dir, "dominant.csv"), "w") as f:
        f.write("id,x,y," + ",".join("M%d" % (m + 1) for m in range(N_DOMINANT)) + "\n")
        for name, x, y, pop in individuals:
            cells = []
            for m in range(N_DOMINANT):
                if rng.random() < MISSING_VALUE_RATE:
                    cells.append(rng.choice(["NA", ""]))
                else:
                    cells.append("1" if rng.random() < band[m][pop] else "0")
            f.write(",".join([name, fmt(x), fmt(y)] + cells) + "\n")

    # Quantitative: a smooth cline, a step at the boundary and pure noise.
    with open(os.path.join(out_dir, "quantitative.csv"), "w") as f:
        f.write("id,x,y,length,wing,spots\n")
        for name, x, y, pop in individuals:
            values = [
                20.0 + 0.08 * x + rng.gauss(0.0, 0.6),
                10.0 + 3.0 * pop + rng.gauss(0.0, 0.6),
                5.0 + rng.gauss(0.0, 1.0),
            ]
            cells = ["NA" if rng.random() < MISSING_VALUE_RATE else "%.2f" % v for v in values]
            f.write(",".join([name, fmt(x), fmt(y)] + cells) + "\n")


if __name__ == "__main__":
    main()
