"""Tables of georeferenced individuals coded as the analysis library reads
them, by the rules of the command-line program zonaris-map, so that both give
the same bits for the same table.

- Coordinates: the columns `x` and `y` (finite numbers).
- Data: every other column, or those listed in `columns`, less `ignore`.
- Quantitative: numbers, NaN (pandas' NA) missing. Dominant: 0, 1, missing.
- Codominant: allele labels, numbers or text. Missing: empty, NA, "?", or a
  number equal to 0 or -9. Numeric labels compare as numbers (108, 108.0 and
  "108" are one allele); a locus that mixes numbers and text is refused.
  Labels are numbered in ascending order within a locus (numeric order for
  numbers, text order otherwise), the codes running on from locus to locus.
  Two layouts: "joined", one column per locus holding "a/b"; "split", two
  columns per locus named as its two alleles (L1_a and L1_b, L1a and L1b,
  L1.1 and L1.2). A joined genotype with one allele is refused unless
  partial_genotypes="missing".
"""

from dataclasses import dataclass, field
from typing import List, Optional, Sequence

import numpy as np

from . import _analysis as an
from . import _arguments as a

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
    data: np.ndarray                   # (n_ind, n_col) float64, column-major
    variables: List[str]               # traits, or loci
    loci: List[Locus] = field(default_factory=list)
    n_alleles: Optional[np.ndarray] = None
    minus_one_as_missing: bool = False

    @property
    def n_ind(self) -> int:
        return self.coords.shape[0]

    def struct(self):
        return an.samples(KINDS[self.kind], self.coords, self.data, self.n_alleles,
                          self.minus_one_as_missing)


def kind_code(kind: str) -> int:
    if kind not in KINDS:
        a.fail("kind", f"must be one of {', '.join(KINDS)}, got {kind!r}")
    return KINDS[kind]


def _number(text):
    """The finite number a label spells, or None (as the program reads numbers)."""
    if isinstance(text, (int, float, np.integer, np.floating)) and not isinstance(text, bool):
        value = float(text)
    else:
        stripped = str(text).strip()
        if not stripped or stripped.lower() in ("nan", "inf", "+inf", "-inf", "infinity",
                                                "+infinity", "-infinity"):
            return None
        try:
            value = float(stripped)
        except ValueError:
            return None
        if "_" in stripped:
            return None
    return value if np.isfinite(value) else None


def _is_missing_cell(value) -> bool:
    if value is None:
        return True
    if isinstance(value, (float, np.floating)) and np.isnan(value):
        return True
    try:
        import pandas as pd
        if value is pd.NA or value is pd.NaT:
            return True
    except ImportError:
        pass
    return False


def is_missing_allele(label) -> bool:
    if _is_missing_cell(label):
        return True
    text = str(label).strip() if not isinstance(label, (int, float, np.number)) else label
    if isinstance(text, str) and text in ("", "NA", "?"):
        return True
    number = _number(label)
    return number is not None and number in (0.0, -9.0)


def _key(label):
    """One text per allele: numbers by their shortest exact text (108.0 -> 108)."""
    number = _number(label)
    if number is None:
        return str(label).strip()
    return repr(int(number)) if number == int(number) and abs(number) < 2**53 else repr(number)


def _pair_name(a_name: str, b_name: str) -> str:
    n = 0
    while n < len(a_name) and n < len(b_name) and a_name[n] == b_name[n]:
        n += 1
    while n > 0 and a_name[n - 1] in "_.- ":
        n -= 1
    return a_name if n == 0 else a_name[:n]


def _allele_pair_names(a_name: str, b_name: str) -> bool:
    n = 0
    while n < len(a_name) and n < len(b_name) and a_name[n] == b_name[n]:
        n += 1
    if _pair_name(a_name, b_name) == a_name:
        return False
    sa, sb = a_name[n:], b_name[n:]
    if (sa, sb) in (("a", "b"), ("A", "B")):
        return True
    return sa == "1" and sb == "2" and n > 0 and a_name[n - 1] in "_.- "


def _has_slash(value) -> bool:
    return isinstance(value, str) and "/" in value


def genotype_layout(names: Sequence[str], columns: Sequence[Sequence[object]]) -> str:
    """"joined" when any cell holds a/b, else "split" if the names pair up."""
    if any(_has_slash(v) for column in columns for v in column):
        return "joined"
    if len(names) % 2 == 0:
        for p in range(0, len(names), 2):
            if not _allele_pair_names(str(names[p]), str(names[p + 1])):
                a.fail("data", f"no genotype cell holds two alleles a/b, and the columns "
                               f"'{names[p]}' and '{names[p + 1]}' are not named as the two "
                               f"alleles of one locus (such as L1_a and L1_b); is kind right? "
                               f"Pass genotypes='split' to read every two columns as one locus")
    return "split"


def code_genotypes(names, columns, layout="auto", partial_genotypes="refuse"):
    """Number the allele labels of genotype columns. Returns (codes (n_ind,
    n_col) float64 column-major with 0.0 missing, loci, n_alleles)."""
    if partial_genotypes not in ("refuse", "missing"):
        a.fail("partial_genotypes", f"must be 'refuse' or 'missing', got {partial_genotypes!r}")
    if layout == "auto":
        layout = genotype_layout(names, columns)
    if layout not in ("joined", "split"):
        a.fail("genotypes", f"must be 'auto', 'joined' or 'split', got {layout!r}")
    n_ind = len(columns[0]) if columns else 0
    pairs = []  # (locus name, first alleles, second alleles)
    if layout == "joined":
        for name, column in zip(names, columns):
            if not any(_has_slash(v) for v in column) and \
                    any(not is_missing_allele(v) for v in column):
                a.fail("data", f"column '{name}' holds no genotype written a/b; if it is not a "
                               f"locus, leave it out with ignore=['{name}']")
            first, second = [], []
            for row, value in enumerate(column):
                if _has_slash(value):
                    parts = value.split("/")
                    if len(parts) > 2:
                        a.fail("data", f"row {row + 1}, column '{name}': genotype '{value}' has "
                                       f"more than two alleles")
                    first.append(parts[0].strip())
                    second.append(parts[1].strip())
                elif is_missing_allele(value) or partial_genotypes == "missing":
                    first.append(None)
                    second.append(None)
                else:
                    a.fail("data", f"row {row + 1}, column '{name}': genotype '{value}' has one "
                                   f"allele, not two written a/b; if such genotypes are partial "
                                   f"ones, pass partial_genotypes='missing' to read them as "
                                   f"missing")
            pairs.append((str(name), first, second))
    else:
        if len(names) % 2:
            a.fail("data", f"{len(names)} genotype columns, an odd number; give two columns per "
                           f"locus, or one column per locus holding a/b")
        for p in range(0, len(names), 2):
            name = _pair_name(str(names[p]), str(names[p + 1]))
            if any(name == earlier for earlier, _, _ in pairs):
                a.fail("data", f"the columns '{names[p]}' and '{names[p + 1]}' make a locus "
                               f"'{name}' as two earlier columns do; two loci cannot share a "
                               f"name")
            for c in (p, p + 1):
                bad = next((v for v in columns[c] if _has_slash(v)), None)
                if bad is not None:
                    a.fail("data", f"column '{names[c]}': '{bad}' holds two alleles, but the "
                                   f"genotypes are read as one allele per column")
            pairs.append((name, list(columns[p]), list(columns[p + 1])))
    codes = np.zeros((n_ind, 2 * len(pairs)), order="F")
    loci, counts, first_code = [], [], 1
    for l, (name, first, second) in enumerate(pairs):
        labels = {}
        numeric = text = None
        for value in first + second:
            if is_missing_allele(value):
                continue
            key = _key(value)
            labels.setdefault(key, _number(value))
            if _number(value) is None:
                text = text or value
            else:
                numeric = numeric or value
        if numeric is not None and text is not None:
            a.fail("data", f"locus '{name}' mixes numeric ('{numeric}') and text ('{text}') "
                           f"allele labels")
        if not labels:
            a.fail("data", f"locus '{name}' has no observed allele")
        order = sorted(labels, key=(lambda k: labels[k]) if numeric is not None else None)
        code = {k: first_code + c for c, k in enumerate(order)}
        for side, values in enumerate((first, second)):
            codes[:, 2 * l + side] = [0.0 if is_missing_allele(v) else code[_key(v)]
                                      for v in values]
        loci.append(Locus(name, order, first_code))
        counts.append(len(order))
        first_code += len(order)
    return codes, loci, np.array(counts, dtype=np.int32)


def centre_traits(data: np.ndarray, minus_one_as_missing: bool = False) -> None:
    """Subtract from each trait the mean of its observed values, in place, as
    zonaris-map's --centre does: the sum in row order, a value that lands on
    exactly -1 (the core's missing code) moved to the nearest double above.
    The core weighs a missing value as 0; after centring, as an average one."""
    for c in range(data.shape[1]):
        column = data[:, c]
        seen = ~np.isnan(column)
        if minus_one_as_missing:
            seen &= column != -1.0
        if not seen.any():
            continue
        mean = np.cumsum(column[seen])[-1] / float(seen.sum())  # cumsum: in row order
        column[seen] -= mean
        column[seen & (column == -1.0)] = np.nextafter(-1.0, 0.0)


def from_table(table, kind: str, x: str = "x", y: str = "y", columns=None, ignore=None,
               genotypes: str = "auto", partial_genotypes: str = "refuse",
               minus_one_as_missing: bool = False, centre: bool = False) -> Samples:
    """Samples from a pandas DataFrame (or anything pandas.DataFrame accepts).
    centre (quantitative only) subtracts each trait's mean (centre_traits)."""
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
    coords = np.empty((len(frame), 2), order="F")
    for axis, name in enumerate((x, y)):
        column = pd.to_numeric(frame[by_name[name]], errors="coerce").to_numpy(dtype=np.float64)
        coords[:, axis] = column
    if kind == "codominant":
        cells = [frame[by_name[c]].tolist() for c in chosen]
        codes, loci, counts = code_genotypes(chosen, cells, genotypes, partial_genotypes)
        return Samples(kind, coords, codes, [l.name for l in loci], loci, counts)
    data = np.empty((len(frame), len(chosen)), order="F")
    for c, name in enumerate(chosen):
        column = frame[by_name[name]]
        converted = pd.to_numeric(column, errors="coerce")
        bad = converted.isna() & ~column.isna()
        if bad.any():
            row = int(np.flatnonzero(bad.to_numpy())[0])
            a.fail("data", f"column '{name}', row {row + 1}: '{column.iloc[row]}' is not a number")
        data[:, c] = converted.to_numpy(dtype=np.float64, na_value=np.nan)
    if centre:
        if kind != "quantitative":
            a.fail("centre", "applies to quantitative data only")
        centre_traits(data, minus_one_as_missing)
    return Samples(kind, coords, data, chosen, minus_one_as_missing=minus_one_as_missing)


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
