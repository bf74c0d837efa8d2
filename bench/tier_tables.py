"""Writes the zonaris-map timing tiers as CSV tables into a folder (they are
too big to keep in the repository):

  snp.csv       1,000 individuals x 20,000 biallelic SNPs, joined genotypes (A/G)
  dominant.csv  2,000 individuals x 500 dominant loci (0/1)

Both are spatially structured (allele and band frequencies follow a cline
across the map), with about 1% missing values. The same seed writes the same
bytes on every machine: only Python's own Mersenne Twister is used.

    python3 bench/tier_tables.py /tmp/tiers [--seed 14]
"""
import argparse
import math
import os
import random

BASES = ("A", "C", "G", "T")


def coordinates(rng, n):
    return [(round(rng.uniform(0.0, 100.0), 3), round(rng.uniform(0.0, 100.0), 3)) for _ in range(n)]


def cline(x, y, angle, width):
    """A frequency between 0.1 and 0.9 along a direction across the map."""
    t = (math.cos(angle) * (x - 50.0) + math.sin(angle) * (y - 50.0)) / width
    return 0.1 + 0.8 / (1.0 + math.exp(-t))


def write_snp(path, rng, n_ind, n_loci):
    places = coordinates(rng, n_ind)
    loci = []
    for _ in range(n_loci):
        a, b = rng.sample(BASES, 2)
        loci.append((a, b, rng.uniform(0.0, 2.0 * math.pi), rng.uniform(5.0, 40.0)))
    with open(path, "w", newline="\n") as f:
        f.write("id,x,y," + ",".join(f"snp{l + 1}" for l in range(n_loci)) + "\n")
        for k, (x, y) in enumerate(places):
            cells = []
            draw = rng.random
            for a, b, angle, width in loci:
                if draw() < 0.01:
                    cells.append("NA")
                    continue
                p = cline(x, y, angle, width)
                cells.append((a if draw() < p else b) + "/" + (a if draw() < p else b))
            f.write(f"i{k + 1},{x},{y}," + ",".join(cells) + "\n")


def write_dominant(path, rng, n_ind, n_loci):
    places = coordinates(rng, n_ind)
    loci = [(rng.uniform(0.0, 2.0 * math.pi), rng.uniform(5.0, 40.0)) for _ in range(n_loci)]
    with open(path, "w", newline="\n") as f:
        f.write("id,x,y," + ",".join(f"band{l + 1}" for l in range(n_loci)) + "\n")
        for k, (x, y) in enumerate(places):
            cells = []
            for angle, width in loci:
                if rng.random() < 0.01:
                    cells.append("NA")
                else:
                    cells.append("1" if rng.random() < cline(x, y, angle, width) else "0")
            f.write(f"i{k + 1},{x},{y}," + ",".join(cells) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--seed", type=int, default=14)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    write_snp(os.path.join(args.folder, "snp.csv"), random.Random(args.seed), 1000, 20000)
    write_dominant(os.path.join(args.folder, "dominant.csv"), random.Random(args.seed + 1), 2000, 500)


if __name__ == "__main__":
    main()
