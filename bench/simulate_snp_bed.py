#!/usr/bin/env python3
"""A random PLINK 1 fileset for the genome-scale measurements (not run in CI).

    simulate_snp_bed.py PREFIX N_IND N_SNP [--seed S]

writes PREFIX.bed/.bim/.fam and PREFIX.coords.csv: N_IND individuals placed
uniformly on a 100 x 100 square, N_SNP biallelic SNPs, each with its own A2
frequency drawn uniformly in [0.05, 0.95], genotypes in Hardy-Weinberg
proportions and 1% missing. Each genotype is one random byte mapped through a
table of the SNP's frequency, the four genotypes of a bed byte then OR-ed
together as integers, so that a million SNPs take seconds in pure Python.

    simulate_snp_bed.py --slice PREFIX FIRST COUNT OUT

writes OUT.bed/.bim/.fam holding SNPs FIRST .. FIRST + COUNT - 1 of PREFIX's.
"""
import argparse
import random
import shutil

MAGIC = bytes([0x6C, 0x1B, 0x01])
# bed codes: 00 A1A1, 01 missing, 10 A1A2, 11 A2A2.
A1A1, MISSING, HET, A2A2 = 0, 1, 2, 3


def genotype_table(p, shift):
    """byte value -> bed code << shift, with HWE proportions for A2 frequency p."""
    table = bytearray(256)
    missing = 256 * 0.01
    for b in range(256):
        if b < missing:
            code = MISSING
        else:
            u = (b - missing + 0.5) / (256 - missing)
            code = A2A2 if u < p * p else HET if u < p * p + 2 * p * (1 - p) else A1A1
        table[b] = code << shift
    return bytes(table)


def simulate(prefix, n_ind, n_snp, seed):
    rng = random.Random(seed)
    packed = (n_ind + 3) // 4
    with open(prefix + ".fam", "w") as fam, open(prefix + ".coords.csv", "w") as coords:
        coords.write("id,x,y\n")
        for k in range(n_ind):
            fam.write(f"f{k} i{k} 0 0 0 -9\n")
            coords.write(f"i{k},{100 * rng.random():.4f},{100 * rng.random():.4f}\n")
    with open(prefix + ".bim", "w") as bim:
        for v in range(n_snp):
            bim.write(f"{1 + v // 100000} rs{v + 1} 0 {1 + 100 * (v % 100000)} A G\n")
    # Frequencies on a grid of 181 values, their tables made once.
    tables = {}
    with open(prefix + ".bed", "wb") as bed:
        bed.write(MAGIC)
        for _ in range(n_snp):
            step = rng.randrange(181)
            if step not in tables:
                p = 0.05 + 0.9 * step / 180
                tables[step] = [genotype_table(p, 2 * j) for j in range(4)]
            draws = rng.randbytes(4 * packed)
            value = 0
            for j in range(4):
                value |= int.from_bytes(draws[j::4].translate(tables[step][j]), "little")
            bed.write(value.to_bytes(packed, "little"))


def slice_fileset(prefix, first, count, out):
    with open(prefix + ".fam") as fam:
        n_ind = sum(1 for _ in fam)
    packed = (n_ind + 3) // 4
    shutil.copyfile(prefix + ".fam", out + ".fam")
    with open(prefix + ".bim") as src, open(out + ".bim", "w") as dst:
        for v, line in enumerate(src):
            if first <= v < first + count:
                dst.write(line)
    with open(prefix + ".bed", "rb") as src, open(out + ".bed", "wb") as dst:
        dst.write(MAGIC)
        src.seek(3 + first * packed)
        dst.write(src.read(count * packed))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--slice", action="store_true")
    parser.add_argument("--seed", type=int, default=28)
    parser.add_argument("args", nargs="+")
    a = parser.parse_args()
    if a.slice:
        prefix, first, count, out = a.args
        slice_fileset(prefix, int(first), int(count), out)
    else:
        prefix, n_ind, n_snp = a.args
        simulate(prefix, int(n_ind), int(n_snp), a.seed)


if __name__ == "__main__":
    main()
