#!/usr/bin/env python3
"""Writes the bundled codominant table with each locus moved on its own:
individual k takes locus n's genotype from the individual nearest to
(x_k + n W / L, y_k), x wrapped into the sample's range of width W, L the
number of loci. Every locus keeps its own spatial pattern, but its edge now
lies elsewhere than the others': the sample has no concordant edge.

    shifted_loci.py TABLE > OUT
"""
import csv
import sys

rows = list(csv.reader(open(sys.argv[1])))
head, body = rows[0], rows[1:]
xs = [float(r[1]) for r in body]
ys = [float(r[2]) for r in body]
lo, width = min(xs), max(xs) - min(xs)
loci = range(3, len(head))
out = [list(r) for r in body]
for n, column in enumerate(loci):
    shift = n * width / len(loci)
    for k in range(len(body)):
        x = lo + (xs[k] - lo + shift) % width
        nearest = min(range(len(body)), key=lambda e: (xs[e] - x) ** 2 + (ys[e] - ys[k]) ** 2)
        out[k][column] = body[nearest][column]
writer = csv.writer(sys.stdout, lineterminator="\n")
writer.writerow(head)
writer.writerows(out)
