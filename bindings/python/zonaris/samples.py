"""Tables of georeferenced individuals coded as the analysis library reads
them, by the library's table rules (zonaris_analysis.h, "Tables given as
text"), which zonaris-map follows too, so that both give the same bits for the
same table.

- Coordinates: the columns `x` and `y` (finite numbers).
- Data: every other column, or those listed in `columns`, less `ignore`.
- Quantitative: numbers, NaN (pandas' NA) missing. Dominant: 0, 1, missing.
  A column of text is read by the library's number rule (a C-locale decimal
  in ASCII digits; 1e400 and 1e-400 are refused).
- Codominant: allele labels, numbers or text, coded by the library: missing
  labels, numeric order, the "joined" (a/b) and "split" (L1_a, L1_b) layouts
  and partial genotypes as zonaris-map reads them.
"""

from dataclasses import dataclass, field
from typing import List, Optional

import numpy as np

from . import _analysis as an
from . import _arguments as a
from . import _tables as tb

KINDS = {"quantitative": an.QUANTITATIVE, "dominant": an.DOMINANT, "codominant": an.CODOMINANT}


@dataclass
class Locus:
    """A codominant locus: label labels[c] has the library's code first_code + c."""
    name: str
    labels: List[str]
    first_code: int


@dataclass
class Samples:
    """Individuals coded for the analysis library."""
    kind: str
    coords: np.ndarray                 # (n_ind, 2) float64, column-major
    data: object                       # (n_ind, n_col) float64, column-major; or from
                                       # from_genotype_matrix, its (n_ind, n_loci) matrix;
                                       # or from from_bed, the mapped file
    variables: List[str]               # traits, or loci
    loci: List[Locus] = field(default_factory=list)
    n_alleles: Optional[np.ndarray] = None
    minus_one_as_missing: bool = False

    @property
    def n_ind(self) -> int:
        return self.coords.shape[0]

    def struct(self):
        if isinstance(self.data, an.BedFile):
            return an.bed_samples(self.coords, self.data)
        if self.data.dtype.itemsize == 1:  # a dosage matrix (from_genotype_matrix)
            return an.dosage_samples(self.coords, self.data)
        return an.samples(KINDS[self.kind], self.coords, self.data, self.n_alleles,
                          self.minus_one_as_missing)


def kind_code(kind: str) -> int:
    if kind not in KINDS:
        a.fail("kind", f"must be one of {', '.join(KINDS)}, got {kind!r}")
    return KINDS[kind]


def _numeric(column) -> bool:
    return column.dtype.kind in "biuf"


def from_table(table, kind: str, x: str = "x", y: str = "y", columns=None, ignore=None,
               genotypes: str = "auto", partial_genotypes: str = "refuse",
               minus_one_as_missing: bool = False, centre: bool = False,
               standardise: bool = False, threads: int = 1) -> Samples:
    """Samples from a pandas DataFrame (or anything pandas.DataFrame accepts).
    centre (quantitative only) subtracts each trait's mean; standardise also
    divides it by its standard deviation (zna_centre_traits)."""
    import pandas as pd
    kind_code(kind)
    frame = table if isinstance(table, pd.DataFrame) else pd.DataFrame(table)
    names = [str(c) for c in frame.columns]
    for axis, name in (("x", x), ("y", y)):
        if name not in names:
            a.fail(axis, f"no column '{name}' in the table (columns: {', '.join(names)})")
    ignore = list(ignore or [])
    for name in ignore:
        if name in (x, y):
            a.fail("ignore", f"'{name}' is a coordinate column")
    if columns is None:
        chosen = [c for c in names if c not in (x, y) and c not in ignore]
    else:
        chosen = [str(c) for c in columns]
        for name in chosen:
            if name not in names:
                a.fail("columns", f"no column '{name}' in the table")
    if not chosen:
        a.fail("data", "the table has no data column besides the coordinates")
    by_name = dict(zip(names, frame.columns))
    column = lambda name: frame[by_name[name]]  # noqa: E731
    if all(_numeric(column(n)) for n in (x, y)):
        coords = np.asfortranarray(np.column_stack(
            [column(n).to_numpy(dtype=np.float64, na_value=np.nan) for n in (x, y)]))
    else:
        coords = tb.read_coordinates([x, y], [column(n).tolist() for n in (x, y)])
    if kind == "codominant":
        if centre or standardise:
            a.fail("standardise" if standardise else "centre",
                   "applies to quantitative data only")
        codes, coded, counts = tb.code_genotypes(chosen, [column(c).tolist() for c in chosen],
                                                 genotypes, partial_genotypes, threads)
        loci, first = [], 1
        for name, labels in coded:
            loci.append(Locus(name, labels, first))
            first += len(labels)
        return Samples(kind, coords, codes, [l.name for l in loci], loci, counts)
    data = np.empty((len(frame), len(chosen)), order="F")
    text = [c for c in chosen if not _numeric(column(c))]
    for c, name in enumerate(chosen):
        if name not in text:
            data[:, c] = column(name).to_numpy(dtype=np.float64, na_value=np.nan)
    if text:
        read = tb.read_values(text, [column(c).tolist() for c in text], KINDS[kind],
                              minus_one_as_missing)
        for c, name in enumerate(text):
            data[:, chosen.index(name)] = read[:, c]
    if kind == "quantitative":
        tb.check_kind(KINDS[kind], chosen, data)
    if centre or standardise:
        if kind != "quantitative":
            a.fail("standardise" if standardise else "centre",
                   "applies to quantitative data only")
        tb.centre_traits(data, chosen, minus_one_as_missing, standardise)
    return Samples(kind, coords, data, chosen, minus_one_as_missing=minus_one_as_missing)


def allele_label(locus: Locus, allele) -> Optional[str]:
    """The label of `locus` that `allele` names: the same text, or the same
    number by the library's rule (120, 120.0 and "120" name one allele)."""
    number = tb.parse_number(allele)
    for label in locus.labels:
        if label == str(allele) or (number is not None and tb.parse_number(label) == number):
            return label
    return None


def from_arrays(coords, data, kind: str, variables=None, n_alleles=None,
                minus_one_as_missing: bool = False) -> Samples:
    """Samples from a coordinate matrix (n_ind, 2) and a data matrix; codominant
    data already hold the library's codes (give n_alleles)."""
    kind_code(kind)
    xy = a.doubles("coords", coords, shape=(None, 2))
    values = a.doubles("data", data, ndim=2)
    if values.shape[0] != xy.shape[0]:
        a.fail("data", f"expected {xy.shape[0]} rows, got {values.shape[0]}")
    names = list(variables) if variables is not None else \
        [str(v + 1) for v in range(values.shape[1] // (2 if kind == "codominant" else 1))]
    counts = None
    loci = []
    if kind == "codominant":
        counts = a.allele_counts(n_alleles, values)
        first = 1
        for name, count in zip(names, counts):
            loci.append(Locus(name, [str(first + c) for c in range(count)], first))
            first += int(count)
    return Samples(kind, xy, values, names, loci, counts, minus_one_as_missing)


def from_genotype_matrix(coords, genotypes, variables=None, a1=None, a2=None) -> Samples:
    """Codominant samples from an (n_ind, n_loci) matrix of each individual's
    copies of a SNP's A2 allele (the bim's A2, as bed-reader and bigsnpr give
    them): uint8 with 3 missing, or int8 with -1 missing, in either order, a
    numpy.memmap among them. The library reads the matrix in place: it is
    neither copied nor turned into doubles, so keep it unchanged while the
    samples are used. The alleles a locus carries are numbered A2 then A1, as
    zonaris-map numbers a bed's; a1 and a2 name them (one per locus; default
    "A1" and "A2")."""
    xy = a.doubles("coords", coords, shape=(None, 2))
    matrix = np.asarray(genotypes)
    if matrix.dtype not in (np.uint8, np.int8):
        a.fail("genotypes", f"expected a uint8 (missing 3) or int8 (missing -1) matrix, got "
                            f"{matrix.dtype}; it is read in place, never converted")
    a.check_shape("genotypes", matrix, shape=(xy.shape[0], None))
    if matrix.shape[1] == 0:
        a.fail("genotypes", "the matrix has no locus")
    if min(matrix.strides) <= 0:
        a.fail("genotypes", "a matrix with negative or zero strides cannot be read in place; "
                            "pass numpy.ascontiguousarray of it")
    n_loci = matrix.shape[1]
    names = list(variables) if variables is not None else [str(v + 1) for v in range(n_loci)]
    for name, given in (("variables", names), ("a1", a1), ("a2", a2)):
        if given is not None and len(given) != n_loci:
            a.fail(name, f"expected {n_loci} entries, one per locus, got {len(given)}")
    numbers = an.dosage_numbers(matrix, {"genotypes": "genotypes"})
    return _compact_samples(xy, matrix, numbers, names, a1, a2)


def _compact_samples(xy, data, numbers, names, a1, a2) -> Samples:
    """Codominant samples of compact genotypes whose alleles the library
    numbered (A2, then A1, each only when carried), labelled by a2 and a1."""
    loci, first = [], 1
    for l, name in enumerate(names):
        labels = [None] * int(np.count_nonzero(numbers[l]))
        for allele, number in (((a2[l] if a2 is not None else "A2"), numbers[l, 0]),
                               ((a1[l] if a1 is not None else "A1"), numbers[l, 1])):
            if number:
                labels[number - 1] = str(allele)
        loci.append(Locus(str(name), labels, first))
        first += len(labels)
    counts = np.array([len(l.labels) for l in loci], dtype=np.int32)
    return Samples("codominant", xy, data, [l.name for l in loci], loci, counts)


def _plink_lines(path, fields, what):
    """The whitespace-separated fields of each non-blank line of a .bim or .fam."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            rows = [line.split() for line in f if line.strip()]
    except OSError as e:
        a.fail("path", f"cannot read the {what} file {path}: {e.strerror}")
    for number, row in enumerate(rows, 1):
        if len(row) != len(fields):
            a.fail("path", f"{path}:{number}: {len(row)} fields where a {what} line has "
                           f"{len(fields)} ({', '.join(fields)})")
    return rows


def from_bed(path, coordinates, id="id", x="x", y="y") -> Samples:
    """Codominant samples from a PLINK 1 fileset: `path` is X.bed (or X), with
    X.bim and X.fam beside it. The library memory-maps the bed and reads its 2
    bits a genotype in place, never as doubles. `coordinates` (a pandas
    DataFrame) gives each individual's position in columns x and y, found by
    its .fam IID in column `id`; every individual of the .fam needs a row. The
    variants are named by the .bim's IDs (CHROM:POS for "."), their alleles
    labelled by its A2 and A1 and numbered A2 first, as zonaris-map does."""
    prefix = path[:-4] if str(path).lower().endswith(".bed") else str(path)
    bim = _plink_lines(prefix + ".bim", ("chromosome", "ID", "cM", "position", "A1", "A2"), "bim")
    fam = _plink_lines(prefix + ".fam", ("FID", "IID", "father", "mother", "sex", "phenotype"), "fam")
    for column in (id, x, y):
        if column not in coordinates.columns:
            a.fail("coordinates", f"no column '{column}' (columns: {', '.join(map(str, coordinates.columns))})")
    where = {str(k): i for i, k in enumerate(coordinates[id])}
    missing = [row[1] for row in fam if row[1] not in where]
    if missing:
        a.fail("coordinates", f"no row for individual '{missing[0]}' of {prefix}.fam")
    rows = [where[row[1]] for row in fam]
    xy = a.doubles("coordinates", coordinates[[x, y]].to_numpy()[rows], shape=(None, 2))
    bed = an.BedFile(prefix + ".bed", len(fam), len(bim), {"bed": "path"})
    numbers = an.genotypes_numbers(bed.genotypes, len(bim), {"genotypes": "path"})
    names = [f"{row[0]}:{row[3]}" if row[1] == "." else row[1] for row in bim]
    return _compact_samples(xy, bed, numbers, names, [row[4] for row in bim],
                            [row[5] for row in bim])
