"""Conversion of array-likes to the library's layouts, with checks that name
the offending argument. Nothing reaches the library unless every array holds
at least the elements that its counts promise."""

import ctypes
import operator

import numpy as np

INT_MAX = 2**31 - 1
_DOUBLES = ctypes.POINTER(ctypes.c_double)
_INTS = ctypes.POINTER(ctypes.c_int)


def fail(name, problem):
    raise ValueError(f"{name}: {problem}")


def array(name, value):
    """`value` as a numpy array of real numbers, without copying an array:
    sizes are checked on this view before anything is converted."""
    if isinstance(value, (str, bytes)):
        fail(name, "expected numbers, got a string")
    try:
        result = np.asarray(value)
    except Exception as error:  # ragged nesting and the like
        fail(name, f"cannot be read as an array ({error})")
    if result.dtype.kind == "c":
        fail(name, "complex values are not accepted")
    if result.dtype.kind in "USV":
        fail(name, f"expected numbers, got {result.dtype} values")
    if result.dtype.kind not in "biuf":
        try:
            result = result.astype(np.float64)
        except (TypeError, ValueError):
            fail(name, f"expected numbers, got {result.dtype} values")
    return result


def check_shape(name, values, shape=None, ndim=None):
    """Refuse `values` unless it has `ndim` dimensions, or the extents of
    `shape` (None in `shape` accepts any)."""
    wanted = len(shape) if shape is not None else ndim
    if wanted is not None and values.ndim != wanted:
        fail(name, f"expected a {wanted}-d array, got shape {values.shape}")
    if shape is not None:
        for axis, (got, expected) in enumerate(zip(values.shape, shape)):
            if expected is not None and got != expected:
                fail(name, f"expected shape {_shape_text(shape)}, got {values.shape} (axis {axis})")


def column_major(values):
    """float64 in column-major order: the array itself when it already is,
    else one copy."""
    return np.asarray(values, dtype=np.float64, order="F")


def doubles(name, value, shape=None, ndim=None, finite=False):
    """A column-major float64 view (or the one copy) of `value`, checked for
    its number of dimensions and for each given extent (None in `shape`
    accepts any)."""
    values = array(name, value)
    check_shape(name, values, shape, ndim)
    values = column_major(values)
    if finite and not np.all(np.isfinite(values)):
        fail(name, "every value must be finite")
    return values


def _shape_text(shape):
    return "(" + ", ".join("any" if s is None else str(s) for s in shape) + ")"


def _as_whole(name, value):
    values = array(name, value)
    return values.astype(np.float64 if values.dtype.kind == "f" else np.int64, copy=False)


def ints(name, value, length=None, minimum=None):
    """A contiguous int32 vector of whole numbers within the int range."""
    array = _as_whole(name, value)
    if array.ndim != 1:
        fail(name, f"expected a 1-d array, got shape {array.shape}")
    if length is not None and array.shape[0] != length:
        fail(name, f"expected {length} values, got {array.shape[0]}")
    if array.dtype.kind == "f" and not np.all(np.isfinite(array) & (array == np.round(array))):
        fail(name, "every value must be a whole number")
    if array.size and (array.min() < -INT_MAX - 1 or array.max() > INT_MAX):
        fail(name, "values must fit in a 32-bit int")
    if minimum is not None and array.size and array.min() < minimum:
        fail(name, f"every value must be at least {minimum}")
    return np.ascontiguousarray(array, dtype=np.int32)


def integer(name, value, low=None, high=None):
    """A Python int from an integral scalar, within [low, high]."""
    if isinstance(value, (bool, np.bool_)):
        fail(name, "expected an integer, got a bool")
    try:
        number = operator.index(value)
    except TypeError:
        fail(name, f"expected an integer, got {type(value).__name__}")
    low = -INT_MAX - 1 if low is None else low
    high = INT_MAX if high is None else high
    if not low <= number <= high:
        fail(name, f"must lie in {low}..{high}, got {number}")
    return number


def real(name, value, positive=False):
    """A float from a real scalar; `positive` also demands a finite value > 0."""
    if isinstance(value, (bool, np.bool_, str, bytes)):
        fail(name, f"expected a real number, got {type(value).__name__}")
    array = np.asarray(value)
    if array.shape != () or array.dtype.kind not in "iuf":
        fail(name, "expected a single real number")
    number = float(array)
    if positive and not (np.isfinite(number) and number > 0.0):
        fail(name, f"must be a finite number above 0, got {number}")
    return number


def fits(name, *counts):
    """Offsets are formed as 32-bit products of counts: refuse larger inputs."""
    product = 1
    for count in counts:
        product *= int(count)
    if product > INT_MAX:
        fail(name, f"{' x '.join(str(c) for c in counts)} elements exceed the library's 32-bit offsets")


def allele_counts(value, codes):
    """The n_col // 2 allele counts of the genotype matrix `codes` (n_ind,
    n_col), each at least 0, after checking that every non-missing code of
    locus l is a whole number of its range: the codes run on from locus to
    locus, so locus l starts after the counts of the loci before it. 0.0 and
    NaN are missing."""
    counts = ints("n_alleles", value, length=codes.shape[1] // 2, minimum=0)
    first = 1
    for locus, count in enumerate(counts):
        given = codes[:, 2 * locus:2 * locus + 2]
        given = given[(given != 0.0) & ~np.isnan(given)]  # 0.0 and NaN are missing
        if given.size and not np.all((given == np.round(given)) & (given >= first)
                                     & (given < first + count)):
            fail("data", f"locus {locus + 1} holds codes outside {first}..{first + count - 1}")
        first += int(count)
    return counts


def pointer(array):
    """The address of the first element, typed for the array's dtype."""
    return array.ctypes.data_as(_INTS if array.dtype == np.int32 else _DOUBLES)


def c_int(value):
    return ctypes.byref(ctypes.c_int(value))


def c_double(value):
    return ctypes.byref(ctypes.c_double(value))
