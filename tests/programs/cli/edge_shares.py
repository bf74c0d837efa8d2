#!/usr/bin/env python3
"""The share of a map's top cells that lie along the edge of its mask.

    edge_shares.py SURFACE.csv [--top 0.05] [--band 3]

Reads a surface table of zonaris-map and prints, for magnitude, noise_scaled
and z (those present), the share of its top cells (the ceil(top * n) largest
of the n cells with a value) that lie in the edge band: the cells admitted by
the mask within `band` cells (in i and in j) of a cell outside it or of the
grid's border. The raw magnitude's variance is largest there, so a map ranked
by it puts its top cells in the band for their noise alone."""

import argparse
import csv
import math


def read(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    n_x = 1 + max(int(r["i"]) for r in rows)
    n_y = 1 + max(int(r["j"]) for r in rows)
    return rows, n_x, n_y


def edge_band(rows, n_x, n_y, band):
    outside = {(int(r["i"]), int(r["j"])) for r in rows if r["status"] == "1"}
    near = set()
    for i in range(n_x):
        for j in range(n_y):
            if (i, j) in outside:
                continue
            for di in range(-band, band + 1):
                for dj in range(-band, band + 1):
                    a, b = i + di, j + dj
                    if not (0 <= a < n_x and 0 <= b < n_y) or (a, b) in outside:
                        near.add((i, j))
                        break
                else:
                    continue
                break
    return near, n_x * n_y - len(outside)


def top_share(rows, column, near, top):
    valued = [(float(r[column]), (int(r["i"]), int(r["j"]))) for r in rows
              if r["status"] == "0" and r[column] not in ("NA", "")]
    valued.sort(key=lambda v: v[0], reverse=True)
    count = math.ceil(top * len(valued))
    return sum(cell in near for _, cell in valued[:count]) / count if count else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("table")
    parser.add_argument("--top", type=float, default=0.05)
    parser.add_argument("--band", type=int, default=3)
    args = parser.parse_args()
    rows, n_x, n_y = read(args.table)
    near, admitted = edge_band(rows, n_x, n_y, args.band)
    print(f"band {len(near) / admitted:.3f}")
    for column in ("magnitude", "noise_scaled", "z"):
        if column in rows[0]:
            print(f"{column} {top_share(rows, column, near, args.top):.3f}")


if __name__ == "__main__":
    main()
