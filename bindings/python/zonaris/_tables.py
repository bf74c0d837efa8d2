"""The analysis library's table rules (zonaris_analysis.h, "Tables given as
text") over cells given as Python values, and its refusals worded for Python:
a 1-based row, the column's name and the arguments of this package.

A cell is handed over as text: a string as it is, a number as Python writes it
(repr), None, NaN and pandas' NA as a missing cell."""

import ctypes
import math
import re

import numpy as np

from . import _analysis as an

_D = ctypes.POINTER(ctypes.c_double)
_I = ctypes.POINTER(ctypes.c_int)
LAYOUTS = {"auto": 0, "split": 1, "joined": 2}

# One zna_text per cell: a pointer and a length, laid out as the C struct.
_TEXT = np.dtype([("text", np.uintp), ("length", np.uintp)])


class TextTable(an._Sized):
    _initialiser = "zna_text_table_init"
    _fields_ = [("size", ctypes.c_size_t), ("n_rows", ctypes.c_int), ("n_columns", ctypes.c_int),
                ("cells", ctypes.c_void_p), ("names", ctypes.POINTER(ctypes.c_char_p))]


class TableOptions(an._Sized):
    _initialiser = "zna_table_options_init"
    _fields_ = [("size", ctypes.c_size_t), ("kind", ctypes.c_int), ("layout", ctypes.c_int),
                ("partial_genotypes_missing", ctypes.c_int),
                ("minus_one_as_missing", ctypes.c_int), ("missing", ctypes.c_double),
                ("threads", ctypes.c_int)]


_E = ctypes.POINTER(an.Error)
_PROTOTYPES = {
    "zna_parse_number": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_size_t, _D, _E]),
    "zna_read_values": (ctypes.c_int, [ctypes.POINTER(TextTable), ctypes.POINTER(TableOptions),
                                       _D, _I, _E]),
    "zna_read_coordinates": (ctypes.c_int, [ctypes.POINTER(TextTable), _D, _E]),
    "zna_check_kind": (ctypes.c_int, [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int,
                                      _D, ctypes.c_int, _E]),
    "zna_genotype_layout": (ctypes.c_int, [ctypes.POINTER(TextTable),
                                           ctypes.POINTER(TableOptions), _I, _I, _E]),
    "zna_code_genotypes": (ctypes.c_int, [ctypes.POINTER(TextTable), ctypes.POINTER(TableOptions),
                                          _D, _I, ctypes.POINTER(ctypes.c_void_p), _E]),
    "zna_genotype_label": (ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]),
    "zna_genotype_labels_free": (None, [ctypes.c_void_p]),
    "zna_centre_traits": (ctypes.c_int, [_D, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                         ctypes.c_int, _E]),
    "zna_code_strata": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int, _I, _E]),
}
_declared = []


def _library():
    library = an.analysis()
    if not _declared:
        for cls in (TextTable, TableOptions):
            function = getattr(library, cls._initialiser)
            function.restype, function.argtypes = ctypes.c_int, [ctypes.POINTER(cls),
                                                                 ctypes.c_size_t]
        for name, (restype, argtypes) in _PROTOTYPES.items():
            function = getattr(library, name)
            function.restype, function.argtypes = restype, argtypes
        _declared.append(True)
    return library


def _is_missing(value) -> bool:
    if value is None:
        return True
    if isinstance(value, (float, np.floating)) and math.isnan(value):
        return True
    try:
        import pandas as pd
        return value is pd.NA or value is pd.NaT
    except ImportError:
        return False


def _text(value):
    if _is_missing(value):
        return None
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    if isinstance(value, (float, np.floating)):
        return repr(float(value)).encode()
    if isinstance(value, (np.integer,)):
        return str(int(value)).encode()
    return str(value).encode("utf-8", errors="surrogateescape")


class Cells:
    """Columns of Python values as one buffer of text and its zna_text_table
    (kept alive by this object while the library reads it)."""

    def __init__(self, names, columns):
        self.names = [str(n) for n in names]
        n_rows = len(columns[0]) if columns else 0
        texts = [_text(v) for column in columns for v in column]
        lengths = np.array([0 if t is None else len(t) for t in texts], dtype=np.uintp)
        self.buffer = ctypes.create_string_buffer(b"".join(t for t in texts if t is not None) or b"\0")
        base = ctypes.addressof(self.buffer)
        starts = np.concatenate(([0], np.cumsum(lengths)[:-1])).astype(np.uintp) if texts else \
            np.zeros(0, dtype=np.uintp)
        self.cells = np.zeros(len(texts), dtype=_TEXT)
        present = np.array([t is not None for t in texts], dtype=bool)
        self.cells["text"][present] = base + starts[present]
        self.cells["length"] = lengths
        self.encoded = (ctypes.c_char_p * max(1, len(self.names)))(
            *[n.encode() for n in self.names])
        self.table = TextTable(n_rows=n_rows, n_columns=len(self.names),
                               cells=self.cells.ctypes.data, names=self.encoded)

    def fail(self, status, error, argument="data", rows=None):
        """Raise the library's refusal as a ValueError naming `argument`, the
        1-based row and the column's name."""
        if status == 0:
            return
        if status != an.ERR_DATA:
            an.raise_for(status, error, {})
        message = in_python_terms(error.message.decode(errors="replace"))
        where = []
        if error.row >= 0:
            where.append(f"row {error.row + 1}")
        if 0 <= error.column < len(self.names):
            where.append(f"column '{self.names[error.column]}'")
        raise ValueError(f"{argument}: {', '.join(where) + ': ' if where else ''}{message}")


def _spelled(match):
    """One "{--flag value}" as this package's argument; "{on row R}" as a 1-based row."""
    token = match.group(1)
    if token.startswith("on row "):
        return f"in row {int(token[7:]) + 1}"
    flag, _, value = token[2:].partition(" ")
    name = flag.replace("-", "_")
    if not value:
        return f"{name}=True" if name == "minus_one_as_missing" else name
    if name in ("ignore", "columns"):
        return f"{name}=[{value!r}]"
    return f"{name}={value!r}"


def in_python_terms(message: str) -> str:
    return re.sub(r"\{([^{}]*)\}", _spelled, message)


def parse_number(value):
    """The finite number a label spells, by the library's rule, or None."""
    text = _text(value)
    if text is None:
        return None
    number = ctypes.c_double()
    if _library().zna_parse_number(text, len(text), ctypes.byref(number), None) != 0:
        return None
    return number.value if math.isfinite(number.value) else None


def read_values(names, columns, kind, minus_one_as_missing=False):
    """Quantitative or dominant cells as an (n_rows, n_columns) float64 array,
    column-major, NaN for a missing value."""
    cells = Cells(names, columns)
    values = np.empty((cells.table.n_rows, len(names)), order="F")
    error = an.Error()
    options = TableOptions(kind=kind, minus_one_as_missing=int(bool(minus_one_as_missing)))
    status = _library().zna_read_values(ctypes.byref(cells.table), ctypes.byref(options),
                                        values.ctypes.data_as(_D), None, ctypes.byref(error))
    cells.fail(status, error)
    return values


def read_coordinates(names, columns):
    """Two columns of coordinates as an (n_rows, 2) float64 array."""
    cells = Cells(names, columns)
    coords = np.empty((cells.table.n_rows, 2), order="F")
    error = an.Error()
    status = _library().zna_read_coordinates(ctypes.byref(cells.table),
                                             coords.ctypes.data_as(_D), ctypes.byref(error))
    cells.fail(status, error, "coords")
    return coords


def check_kind(kind, names, data):
    """Refuse a genotype table read as quantitative traits (zna_check_kind)."""
    encoded = (ctypes.c_char_p * max(1, len(names)))(*[str(n).encode() for n in names])
    error = an.Error()
    values = np.asarray(data, dtype=np.float64, order="F")
    status = _library().zna_check_kind(kind, encoded, len(names), values.ctypes.data_as(_D),
                                       values.shape[0], ctypes.byref(error))
    Cells(names, [[] for _ in names]).fail(status, error)


def code_genotypes(names, columns, layout="auto", partial_genotypes="refuse", threads=1):
    """Codes genotype columns; returns (codes (n_rows, 2 loci) float64
    column-major with 0.0 missing, [(locus name, labels)], n_alleles int32)."""
    if partial_genotypes not in ("refuse", "missing"):
        raise ValueError(f"partial_genotypes: must be 'refuse' or 'missing', "
                         f"got {partial_genotypes!r}")
    if layout not in LAYOUTS:
        raise ValueError(f"genotypes: must be 'auto', 'joined' or 'split', got {layout!r}")
    cells = Cells(names, columns)
    options = TableOptions(kind=an.CODOMINANT, layout=LAYOUTS[layout],
                       partial_genotypes_missing=int(partial_genotypes == "missing"),
                       threads=threads)
    library, error = _library(), an.Error()
    n_loci = ctypes.c_int()
    status = library.zna_genotype_layout(ctypes.byref(cells.table), ctypes.byref(options),
                                         ctypes.byref(n_loci), None, ctypes.byref(error))
    cells.fail(status, error)
    codes = np.empty((cells.table.n_rows, 2 * n_loci.value), order="F")
    counts = np.empty(n_loci.value, dtype=np.int32)
    labels = ctypes.c_void_p()
    status = library.zna_code_genotypes(ctypes.byref(cells.table), ctypes.byref(options),
                                        codes.ctypes.data_as(_D), counts.ctypes.data_as(_I),
                                        ctypes.byref(labels), ctypes.byref(error))
    cells.fail(status, error)
    try:
        loci = [(library.zna_genotype_label(labels, l, -1).decode(),
                 [library.zna_genotype_label(labels, l, c).decode() for c in range(counts[l])])
                for l in range(n_loci.value)]
    finally:
        library.zna_genotype_labels_free(labels)
    return codes, loci, counts


def centre_traits(data, names, minus_one_as_missing=False, standardise=False):
    """Centre (and standardise) the columns of `data` in place (zna_centre_traits)."""
    error = an.Error()
    status = _library().zna_centre_traits(data.ctypes.data_as(_D), data.shape[0], data.shape[1],
                                          int(bool(minus_one_as_missing)), int(bool(standardise)),
                                          ctypes.byref(error))
    Cells(names, [[] for _ in names]).fail(status, error, "standardise" if standardise else "centre")


def code_strata(labels, name="strata"):
    """One 0-based stratum code per label (zna_code_strata): labels in text
    order; missing labels and all-singleton strata refused."""
    cells = Cells([name], [list(labels)])
    codes = np.empty(len(cells.cells), dtype=np.int32)
    error = an.Error()
    status = _library().zna_code_strata(cells.cells.ctypes.data, len(codes),
                                        codes.ctypes.data_as(_I), ctypes.byref(error))
    if status == an.ERR_DATA and error.row < 0:
        raise ValueError(f"strata: {name if name != 'strata' else 'the strata'} "
                         f"{error.message.decode(errors='replace')}")
    if status == an.ERR_DATA:
        raise ValueError(f"strata: row {error.row + 1}: {error.message.decode(errors='replace')}")
    cells.fail(status, error, "strata")
    return codes
