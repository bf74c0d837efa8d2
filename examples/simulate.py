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

The microsatellites are also written as the genotype files users hold, with
the individuals' positions apart, and so are 40 SNPs of the same individuals:

  coordinates.csv       id, x, y of every individual
  codominant.vcf        the microsatellites as VCF, one record per locus
  codominant.gen        the microsatellites as genepop, 3-digit codes
  snp.csv               the SNPs as a table, alleles labelled 1 (REF) and 2 (ALT)
  snp.vcf               the SNPs as VCF: phased and unphased calls (REF first in
                        a heterozygote), FILTER values other than PASS, one site
                        whose ALT no one carries
  snp.bed/.bim/.fam     the SNPs as a PLINK 1 fileset (A2 = REF, A1 = ALT)

Each form numbers the alleles alike, so every form of a sample maps to the
same bits.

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

    write_genotype_files(out_dir, rng, individuals, sizes, genotypes)


N_SNP = 40
SNP_MISSING_RATE = 0.03
BASES = "ACGT"


def vcf_header(f, samples, extra=()):
    f.write("##fileformat=VCFv4.2\n")
    f.write("##contig=<ID=1>\n")
    for line in extra:
        f.write(line + "\n")
    f.write('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n')
    f.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" +
            "\t".join(samples) + "\n")


def write_genotype_files(out_dir, rng, individuals, sizes, genotypes):
    names = [name for name, _, _, _ in individuals]
    with open(os.path.join(out_dir, "coordinates.csv"), "w") as f:
        f.write("id,x,y\n")
        for name, x, y, _ in individuals:
            f.write("%s,%s,%s\n" % (name, fmt(x), fmt(y)))

    # Microsatellites: REF is the shortest repeat, the ALTs follow by length,
    # so that the allele indices run in the order of the sizes.
    with open(os.path.join(out_dir, "codominant.vcf"), "w") as f:
        vcf_header(f, names)
        for l, locus_sizes in enumerate(sizes):
            seqs = ["CA" * (size // 2) for size in locus_sizes]
            index = {str(size): k for k, size in enumerate(locus_sizes)}
            calls = []
            for row in genotypes:
                calls.append("/".join("." if a is None else str(index[a]) for a in row[l]))
            f.write("1\t%d\tL%d\t%s\t%s\t.\tPASS\t.\tGT\t%s\n" % (
                1000 * (l + 1), l + 1, seqs[0], ",".join(seqs[1:]), "\t".join(calls)))

    # Genepop: one Pop per row of the sampling lattice keeps the table's order.
    with open(os.path.join(out_dir, "codominant.gen"), "w") as f:
        f.write("zonaris sample microsatellites, 3-digit allele codes\n")
        for l in range(len(sizes)):
            f.write("L%d\n" % (l + 1))
        for k, (name, row) in enumerate(zip(names, genotypes)):
            if k % COLS == 0:
                f.write("Pop\n")
            f.write("%s , %s\n" % (name, " ".join(
                "".join("000" if a is None else "%03d" % int(a) for a in pair) for pair in row)))

    # SNPs: REF/ALT frequencies differ between the two populations.
    sites = []
    for s in range(N_SNP):
        ref, alt = rng.sample(BASES, 2)
        p = [rng.uniform(0.05, 0.95) for _ in range(2)]
        if s == 7:
            p = [0.0, 0.0]  # an ALT nobody carries: the allele is dropped
        status = "PASS" if rng.random() < 0.9 else "LowQual"
        phased = rng.random() < 0.5
        calls = []
        for _, _, _, pop in individuals:
            if rng.random() < SNP_MISSING_RATE:
                calls.append(None)
            else:
                # REF first in a heterozygote, as PLINK, which keeps no order,
                # gives it back: the library's sums follow the order of the two
                # alleles to the last bit.
                calls.append(tuple(sorted(int(rng.random() < p[pop]) for _ in range(2))))
        sites.append(("snp%02d" % (s + 1), 1000 + 700 * s, ref, alt, status, phased, calls))

    with open(os.path.join(out_dir, "snp.csv"), "w") as f:
        f.write("id,x,y," + ",".join(site[0] for site in sites) + "\n")
        for k, (name, x, y, _) in enumerate(individuals):
            cells = []
            for site in sites:
                call = site[6][k]
                cells.append("NA" if call is None else "%d/%d" % (call[0] + 1, call[1] + 1))
            f.write(",".join([name, fmt(x), fmt(y)] + cells) + "\n")

    with open(os.path.join(out_dir, "snp.vcf"), "w") as f:
        vcf_header(f, names, ['##FILTER=<ID=LowQual,Description="Low quality">'])
        for name, pos, ref, alt, status, phased, calls in sites:
            sep = "|" if phased else "/"
            text = ["./." if c is None else "%d%s%d" % (c[0], sep, c[1]) for c in calls]
            f.write("1\t%d\t%s\t%s\t%s\t50\t%s\t.\tGT\t%s\n" % (
                pos, name, ref, alt, status, "\t".join(text)))

    # PLINK 1: two bits per individual, lowest first; 00 hom A1, 01 missing,
    # 10 het, 11 hom A2.
    with open(os.path.join(out_dir, "snp.fam"), "w") as f:
        for name, _, _, pop in individuals:
            f.write("%s %s 0 0 0 -9\n" % ("AB"[pop], name))
    with open(os.path.join(out_dir, "snp.bim"), "w") as f:
        for name, pos, ref, alt, _, _, _ in sites:
            f.write("1\t%s\t0\t%d\t%s\t%s\n" % (name, pos, alt, ref))
    with open(os.path.join(out_dir, "snp.bed"), "wb") as f:
        f.write(bytes([0x6C, 0x1B, 0x01]))
        for site in sites:
            block = bytearray((len(individuals) + 3) // 4)
            for k, call in enumerate(site[6]):
                code = 1 if call is None else {0: 3, 1: 2, 2: 0}[call[0] + call[1]]
                block[k // 4] |= code << (2 * (k % 4))
            f.write(bytes(block))


if __name__ == "__main__":
    main()
