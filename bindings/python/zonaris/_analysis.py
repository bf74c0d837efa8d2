"""ctypes declarations of the analysis library (zonaris_analysis.h) and the
calls the package makes through it.

Option structs start with their own size: each is declared here up to the
fields this package sets, and the library reads only those, using its
defaults for any field added after them.
"""

import ctypes

import numpy as np

from . import _arguments as a

QUANTITATIVE, DOMINANT, CODOMINANT = 0, 1, 2
SYSTEMIC, VARIABLE = 0, 1
ERR_DATA = -3
ERR_CANCELLED = -4

_D = ctypes.POINTER(ctypes.c_double)
_I = ctypes.POINTER(ctypes.c_int)
_I32 = ctypes.POINTER(ctypes.c_int32)
PROGRESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_longlong, ctypes.c_longlong)


class Cancelled(RuntimeError):
    """The progress callback asked to stop (returned False, or raised)."""


class Error(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("argument", ctypes.c_char * 64),
                ("index", ctypes.c_longlong), ("row", ctypes.c_longlong),
                ("column", ctypes.c_longlong), ("message", ctypes.c_char * 512)]


class _Sized(ctypes.Structure):
    """A struct whose first field is its size, filled with the library's defaults."""

    def __init__(self, **fields):
        super().__init__()
        if self._initialiser:
            # The size passed is the declared one: the library writes no more.
            getattr(analysis(), self._initialiser)(ctypes.byref(self), ctypes.sizeof(self))
        self.size = ctypes.sizeof(self)
        for name, value in fields.items():
            setattr(self, name, value)


class RunOptions(_Sized):
    _initialiser = "zna_run_options_init"
    _fields_ = [("size", ctypes.c_size_t), ("threads", ctypes.c_int), ("tile_cells", ctypes.c_int),
                ("progress", PROGRESS), ("progress_user", ctypes.c_void_p)]


class Thresholds(_Sized):
    _initialiser = "zna_support_thresholds_init"
    _fields_ = [("size", ctypes.c_size_t), ("min_sites_eff", ctypes.c_double),
                ("min_rcond", ctypes.c_double), ("min_n_eff", ctypes.c_double)]


class Samples(_Sized):
    _initialiser = "zna_samples_init"
    _fields_ = [("size", ctypes.c_size_t), ("kind", ctypes.c_int), ("n_ind", ctypes.c_int),
                ("n_col", ctypes.c_int), ("coords", _D), ("data", _D), ("n_alleles", _I),
                ("minus_one_as_missing", ctypes.c_int)]


class MapOptions(_Sized):
    _initialiser = "zna_map_options_init"
    _fields_ = [("size", ctypes.c_size_t), ("analysis", ctypes.c_int), ("variable", ctypes.c_int),
                ("allele", ctypes.c_int), ("bandwidth", ctypes.c_double), ("dist", _D),
                ("distance_scale", ctypes.c_double),
                ("support", ctypes.POINTER(Thresholds)), ("neighbours", ctypes.c_int)]


class Grid(_Sized):
    _initialiser = "zna_grid_init"
    _fields_ = [("size", ctypes.c_size_t), ("n_x", ctypes.c_int), ("n_y", ctypes.c_int),
                ("grid_x", _D), ("grid_y", _D), ("mask", _D)]


class Surfaces(_Sized):
    _initialiser = "zna_surfaces_init"
    _fields_ = [("size", ctypes.c_size_t), ("magnitude", _D), ("angle", _D),
                ("magnitude_absent", _D), ("angle_absent", _D), ("status", _I32),
                ("n_eff", _D), ("sites_eff", _D), ("rcond", _D)]


class BandwidthEvaluation(ctypes.Structure):
    _fields_ = [("at", ctypes.c_double), ("score", ctypes.c_double),
                ("unsupported", ctypes.c_longlong), ("trace", ctypes.c_double)]


class BandwidthOptions(_Sized):
    _initialiser = "zna_bandwidth_options_init"
    _fields_ = [("size", ctypes.c_size_t), ("criterion", ctypes.c_int), ("leave_out", ctypes.c_int),
                ("analysis", ctypes.c_int), ("variable", ctypes.c_int), ("allele", ctypes.c_int),
                ("scan", ctypes.c_int), ("tolerance", ctypes.c_double), ("lower", ctypes.c_double),
                ("upper", ctypes.c_double), ("min_neighbours", ctypes.c_int),
                ("max_neighbours", ctypes.c_int), ("support", ctypes.POINTER(Thresholds)),
                ("known", ctypes.POINTER(BandwidthEvaluation)), ("n_known", ctypes.c_longlong)]


class BandwidthChoice(_Sized):
    _initialiser = None
    _fields_ = [("size", ctypes.c_size_t), ("value", ctypes.c_double), ("flag", ctypes.c_int),
                ("criterion", ctypes.c_int), ("leave_out", ctypes.c_int), ("n_sites", ctypes.c_int),
                ("lower", ctypes.c_double), ("upper", ctypes.c_double),
                ("n_evaluated", ctypes.c_longlong)]


class PermutationOptions(_Sized):
    _initialiser = "zna_permutation_options_init"
    _fields_ = [("size", ctypes.c_size_t), ("permutations", ctypes.c_longlong),
                ("seed", ctypes.c_uint64), ("strata", _I)]


class PermutationOutputs(_Sized):
    _initialiser = "zna_permutation_outputs_init"
    _fields_ = [("size", ctypes.c_size_t), ("p", _D), ("p_fwer", _D), ("q", _D),
                ("null_maxima", _D), ("observed_maximum", ctypes.c_double),
                ("global_p", ctypes.c_double), ("tested_cells", ctypes.c_longlong),
                ("generator", ctypes.c_char_p), ("studentised", _D)]


_SIZED = [RunOptions, Thresholds, Samples, MapOptions, Grid, Surfaces, BandwidthOptions,
          PermutationOptions, PermutationOutputs]
_PROTOTYPES = {
    "zna_status_message": (ctypes.c_char_p, [ctypes.c_int]),
    "zna_version": (ctypes.c_char_p, []),
    "zna_check_samples": (ctypes.c_int, [ctypes.POINTER(Samples), ctypes.POINTER(MapOptions),
                                         ctypes.POINTER(Error)]),
    "zna_map": (ctypes.c_int, [ctypes.POINTER(Samples), ctypes.POINTER(Grid),
                               ctypes.POINTER(MapOptions), ctypes.POINTER(RunOptions),
                               ctypes.POINTER(Surfaces), ctypes.POINTER(Error)]),
    "zna_bandwidth_capacity": (ctypes.c_int, [ctypes.POINTER(BandwidthOptions), ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_longlong)]),
    "zna_choose_bandwidth": (ctypes.c_int, [ctypes.POINTER(Samples),
                                            ctypes.POINTER(BandwidthOptions),
                                            ctypes.POINTER(RunOptions),
                                            ctypes.POINTER(BandwidthChoice),
                                            ctypes.POINTER(BandwidthEvaluation), ctypes.c_longlong,
                                            ctypes.POINTER(Error)]),
    "zna_permutation_test": (ctypes.c_int, [ctypes.POINTER(Samples), ctypes.POINTER(Grid),
                                            ctypes.POINTER(MapOptions),
                                            ctypes.POINTER(PermutationOptions),
                                            ctypes.POINTER(RunOptions), ctypes.POINTER(Surfaces),
                                            ctypes.POINTER(PermutationOutputs),
                                            ctypes.POINTER(Error)]),
}


def declare(library):
    """Declare the analysis library's functions on the ctypes.CDLL."""
    for cls in _SIZED:
        if not cls._initialiser:
            continue
        function = getattr(library, cls._initialiser)
        function.restype = ctypes.c_int
        function.argtypes = [ctypes.POINTER(cls), ctypes.c_size_t]
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    return library


def analysis():
    from ._library import analysis_library
    return analysis_library()


def version():
    """The analysis library's version, "major.minor.patch"."""
    return analysis().zna_version().decode()


def raise_for(status, error, names):
    """Turn a failed call into the Python exception that names the argument.

    `names` maps the library's argument names to the caller's own (the
    library's "variable" is a host's "trait" or "locus")."""
    if status == 0:
        return
    argument = error.argument.decode(errors="replace")
    message = error.message.decode(errors="replace")
    if argument and message.startswith(argument + ": "):
        message = message[len(argument) + 2:]
    if status == ERR_CANCELLED:
        raise Cancelled(f"zonaris: cancelled ({message})" if message else "zonaris: cancelled")
    text = analysis().zna_status_message(status).decode()
    if status == -1:
        raise MemoryError(f"zonaris: {text}: {message}")
    if argument:
        raise ValueError(f"{names.get(argument, argument)}: {message}")
    raise RuntimeError(f"zonaris: {text}: {message}")


def samples(kind, coords, data, n_alleles=None, minus_one_as_missing=False):
    """The zna_samples view of checked arrays (kept alive by the caller)."""
    s = Samples(kind=kind, n_ind=coords.shape[0], n_col=data.shape[1],
                coords=a.pointer(coords), data=a.pointer(data),
                minus_one_as_missing=int(bool(minus_one_as_missing)))
    if n_alleles is not None:
        s.n_alleles = a.pointer(n_alleles)
    return s


def check(samples_struct, options, names):
    """Refuse what no analysis may be given (zna_check_samples)."""
    error = Error()
    status = analysis().zna_check_samples(ctypes.byref(samples_struct),
                                          None if options is None else ctypes.byref(options),
                                          ctypes.byref(error))
    raise_for(status, error, names)


def thresholds(min_support):
    """zna_support_thresholds from a dict such as {"sites": 3, "rcond": 0.01,
    "neff": 0}; None gives the library's defaults."""
    t = Thresholds()
    if min_support is None:
        return t
    fields = {"sites": "min_sites_eff", "rcond": "min_rcond", "neff": "min_n_eff"}
    for key, value in dict(min_support).items():
        if key not in fields:
            a.fail("min_support", f"unknown measure {key!r}; use sites, rcond or neff")
        number = a.real("min_support", value)
        if not np.isfinite(number) or number < 0.0:
            a.fail("min_support", f"{key} must be a finite number of 0 or more, got {number}")
        setattr(t, fields[key], number)
    return t


def run_options(threads=0, progress=None):
    """zna_run_options with a thread count and an optional Python progress
    callback progress(done, total) -> bool (False cancels). Returns the struct
    and the ctypes callback, which must outlive the call."""
    threads = a.integer("threads", threads, 0)
    run = RunOptions(threads=threads)
    callback = None
    if progress is not None:
        if not callable(progress):
            a.fail("progress", "must be callable as progress(done, total)")

        def report(_user, done, total):
            try:
                return 0 if progress(done, total) is False else 1
            except BaseException:  # an exception cannot cross C: cancel instead
                return 0  # (Ctrl-C in a callback thus stops the map)
        callback = PROGRESS(report)
        run.progress = callback
    return run, callback


def grid_struct(grid_x, grid_y, mask):
    grid = Grid(n_x=grid_x.shape[0], n_y=grid_y.shape[0], grid_x=a.pointer(grid_x),
                grid_y=a.pointer(grid_y))
    if mask is not None:
        grid.mask = a.pointer(mask)
    return grid


def surfaces_struct(n_x, n_y, dominant_locus, support):
    """zna_surfaces over new (n_x, n_y) arrays, returned beside it by name."""
    names_out = ["magnitude", "angle"]
    if dominant_locus:
        names_out += ["magnitude_absent", "angle_absent"]
    if support:
        names_out += ["n_eff", "sites_eff", "rcond"]
    out = {name: np.empty((n_x, n_y), order="F") for name in names_out}
    out["status"] = np.empty((n_x, n_y), dtype=np.int32, order="F")
    surfaces = Surfaces()
    for name, array in out.items():
        setattr(surfaces, name, array.ctypes.data_as(_I32 if name == "status" else _D))
    return surfaces, out


def map_surfaces(samples_struct, grid_x, grid_y, mask, options, run, names, dominant_locus=False,
                 support=False):
    """Run zna_map; returns a dict of (n_x, n_y) arrays: magnitude, angle,
    status (int32), and magnitude_absent/angle_absent for a dominant locus,
    n_eff/sites_eff/rcond with support=True."""
    grid = grid_struct(grid_x, grid_y, mask)
    surfaces, out = surfaces_struct(grid_x.shape[0], grid_y.shape[0], dominant_locus, support)
    error = Error()
    status = analysis().zna_map(ctypes.byref(samples_struct), ctypes.byref(grid),
                                ctypes.byref(options), ctypes.byref(run), ctypes.byref(surfaces),
                                ctypes.byref(error))
    raise_for(status, error, names)
    return out
