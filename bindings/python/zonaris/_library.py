"""Finding, loading and declaring the zonaris shared library for ctypes."""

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

_lock = threading.Lock()
_loaded = None


def default_path():
    """The library the package loads when no path is given.

    ZONARIS_LIBRARY if set, else build/src/zonaris.so in the source tree that
    holds this package (the README's build folder).
    """
    override = os.environ.get("ZONARIS_LIBRARY")
    if override:
        return override
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    return os.path.join(root, "build", "src", "zonaris.so")


def load(path=None):
    """Load zonaris.so from `path` (default: default_path()) and declare its
    22 entry points. Later calls of the package use this library. Returns the
    ctypes.CDLL."""
    global _loaded
    path = default_path() if path is None else os.fspath(path)
    if not os.path.exists(path):
        raise OSError(
            f"zonaris: no library at {path!r}; build it (see README.md) or set ZONARIS_LIBRARY"
        )
    library = ctypes.CDLL(path)
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    with _lock:
        _loaded = library
    return library


def library():
    """The loaded library, loading the default one on first use."""
    with _lock:
        current = _loaded
    return current if current is not None else load()


def _libc_free():
    # Arrays from the building blocks come from the process heap's malloc, so
    # the process's own free releases them.
    libc = ctypes.CDLL(ctypes.util.find_library("c") or None)
    free = libc.free
    free.restype = None
    free.argtypes = [ctypes.c_void_p]
    return free


free = _libc_free()
