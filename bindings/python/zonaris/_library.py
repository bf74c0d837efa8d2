"""Finding, loading and declaring the two zonaris libraries for ctypes.

The core (zonaris.so) carries the 22 entry points of the low-level API; the
analysis library (zonaris_analysis.so) maps whole grids with a status per
cell, checks inputs and chooses bandwidths. Both are looked for, in order:

1. the path given to load() (core) or load_analysis() (analysis library);
2. the environment variables ZONARIS_LIBRARY and ZONARIS_ANALYSIS_LIBRARY;
3. the copies installed with this package (zonaris/_lib/, built by
   `pip install ./bindings/python` from this repository's sources);
4. in the source tree that holds this package: build/ (the README's build
   folder), then out/build/ (the one scripts/sample-map uses).
"""

import ctypes
import ctypes.util
import os
import threading

_DOUBLES = ctypes.POINTER(ctypes.c_double)
_INTS = ctypes.POINTER(ctypes.c_int)
_D, _I = _DOUBLES, _INTS

# Parameter lists of the 22 entry points. Every argument is an address except
# the few by-value ints and doubles; building blocks return a malloc'd array,
# declared as c_void_p so that a NULL result arrives as None.
_PROTOTYPES = {
    "produit": (ctypes.c_void_p, [_D, _I, _I, _D, _I, _I]),
    "produit_restr": (ctypes.c_void_p, [_D, _I, _I, _D, _I, _I]),
    "produit_diag_transp": (ctypes.c_void_p, [_D, _I, _I, _D]),
    "inverse": (ctypes.c_void_p, [_D, _I, _I]),
    "calc_X": (ctypes.c_void_p, [_D, _I, _D, _D]),
    "calc_X_ps": (ctypes.c_void_p, [_D, _I]),
    "calc_W": (ctypes.c_void_p, [_D, _I, _D, _D, _D]),
    "calc_W_rg": (ctypes.c_void_p, [_D, _I, ctypes.c_int, ctypes.c_int, _D, ctypes.c_int]),
    "direction": (ctypes.c_double, [ctypes.c_double, ctypes.c_double]),
    "systemic_quantit": (ctypes.c_void_p, [_D, _I, _I, _D]),
    "systemic_aflp": (ctypes.c_void_p, [_D, _I, _I, _D]),
    "systemic_codo": (ctypes.c_void_p, [_D, _I, _I, ctypes.c_int, _I, _D]),
    "wombling_quantit": (None, [_D, _D, _I, _I, _D, _I, _D, _I, _D, _D, _D, _D]),
    "wombling_aflp": (None, [_D, _D, _I, _I, _D, _I, _D, _I, _D, _D, _D, _D]),
    "wombling_codo": (None, [_D, _D, _I, _I, _I, _D, _I, _D, _I, _D, _D, _D, _D]),
    "wombling_aflp_rg": (None, [_D, _D, _D, _I, _I, _D, _I, _D, _I, _D, _D, _D, _D]),
    "wombling_codo_rg": (None, [_D, _D, _D, _I, _I, _I, _D, _I, _D, _I, _D, _D, _D, _D]),
    "systemic_allelic_quantit": (None, [_D, _D, _D, _D, _D, _I, _D, _D, _I, _I, _I, _D]),
    "systemic_allelic_codom": (None, [_D, _D, _D, _D, _D, _I, _I, _D, _D, _I, _I, _I, _D]),
    "systemic_allelic_dom": (None, [_D, _D, _D, _D, _D, _D, _D, _I, _D, _D, _I, _I, _I, _D]),
    "systemic_allelic_codom_rg": (None, [_D, _D, _D, _D, _D, _D, _I, _I, _D, _D, _I, _I, _I, _D]),
    "systemic_allelic_dom_rg": (None, [_D, _D, _D, _D, _D, _D, _D, _D, _I, _D, _D, _I, _I, _I, _D]),
}

ENTRY_POINTS = tuple(_PROTOTYPES)

_HERE = os.path.dirname(os.path.abspath(__file__))
_SOURCE_TREE = os.path.abspath(os.path.join(_HERE, "..", "..", ".."))

# (environment variable, file name, folder inside a CMake build)
_CORE = ("ZONARIS_LIBRARY", "zonaris.so", "src")
_ANALYSIS = ("ZONARIS_ANALYSIS_LIBRARY", "zonaris_analysis.so", os.path.join("src", "analysis"))

_lock = threading.Lock()
_loaded = {}


def _candidates(which):
    variable, name, folder = which
    override = os.environ.get(variable)
    if override:
        return [override]
    return [os.path.join(_HERE, "_lib", name),
            os.path.join(_SOURCE_TREE, "build", folder, name),
            os.path.join(_SOURCE_TREE, "out", "build", folder, name)]


def _default(which):
    candidates = _candidates(which)
    return next((c for c in candidates if os.path.exists(c)), candidates[0])


def default_path():
    """The core library that load() opens when given no path."""
    return _default(_CORE)


def default_analysis_path():
    """The analysis library that load_analysis() opens when given no path."""
    return _default(_ANALYSIS)


def _open(which, path):
    path = _default(which) if path is None else os.fspath(path)
    if not os.path.exists(path):
        looked = ", ".join(_candidates(which))
        raise OSError(f"zonaris: no {which[1]} at {path!r} (looked in: {looked}); install the "
                      f"package with pip, run scripts/sample-map, or set {which[0]}")
    return ctypes.CDLL(path)


def load(path=None):
    """Load zonaris.so from `path` (default: default_path()) and declare its
    22 entry points. Later calls of the package use this library. Returns the
    ctypes.CDLL."""
    library = _open(_CORE, path)
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    with _lock:
        _loaded["core"] = library
    return library


def load_analysis(path=None):
    """Load zonaris_analysis.so from `path` (default: default_analysis_path())
    and declare its functions. Returns the ctypes.CDLL."""
    from ._analysis import declare  # the zna_ prototypes live beside their structs
    library = declare(_open(_ANALYSIS, path))
    with _lock:
        _loaded["analysis"] = library
    return library


def library():
    """The loaded core library, loading the default one on first use."""
    with _lock:
        current = _loaded.get("core")
    return current if current is not None else load()


def analysis_library():
    """The loaded analysis library, loading the default one on first use."""
    with _lock:
        current = _loaded.get("analysis")
    return current if current is not None else load_analysis()


def _libc_free():
    # Arrays from the building blocks come from the process heap's malloc, so
    # the process's own free releases them.
    libc = ctypes.CDLL(ctypes.util.find_library("c") or None)
    free = libc.free
    free.restype = None
    free.argtypes = [ctypes.c_void_p]
    return free


free = _libc_free()
