"""ctypes declarations of the analysis library (zonaris_analysis.h) and the
calls the package makes through it.

Option structs start with their own size: each is declared here up to the
fields this package sets, and the library reads only those, using its
defaults for any field added after them.
"""

import ctypes
import os
import threading

import numpy as np

from . import _arguments as a
from ._progress_bar import TextBar

QUANTITATIVE, DOMINANT, CODOMINANT = 0, 1, 2
SYSTEMIC, VARIABLE = 0, 1
GRID_CELLS, GRID_STEP, GRID_MARGIN = 1, 2, 4
MASK_OTHER, MASK_NONE, MASK_HULL, MASK_NEAR = 0, 1, 2, 3
LAYER_SYSTEMIC, LAYER_TRAIT, LAYER_ALLELE, LAYER_BAND_PRESENT, LAYER_BAND_ABSENT = range(5)
ERR_DATA = -3
ERR_CANCELLED = -4

_D = ctypes.POINTER(ctypes.c_double)
_I = ctypes.POINTER(ctypes.c_int)
_I32 = ctypes.POINTER(ctypes.c_int32)
PROGRESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_longlong, ctypes.c_longlong)


class Cancelled(RuntimeError):
    """The progress callback asked to stop (returned False)."""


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


GENOTYPES_DOSAGE = 3


class Genotypes(_Sized):
    _initialiser = "zna_genotypes_init"
    _fields_ = [("size", ctypes.c_size_t), ("layout", ctypes.c_int), ("n_ind", ctypes.c_int64),
                ("n_loci", ctypes.c_int64), ("codes", ctypes.c_void_p),
                ("stride", ctypes.c_int64), ("n_alleles", _I),
                ("individual_stride", ctypes.c_int64)]


class Samples(_Sized):
    _initialiser = "zna_samples_init"
    _fields_ = [("size", ctypes.c_size_t), ("kind", ctypes.c_int), ("n_ind", ctypes.c_int),
                ("n_col", ctypes.c_int), ("coords", _D), ("data", _D), ("n_alleles", _I),
                ("minus_one_as_missing", ctypes.c_int),
                ("genotypes", ctypes.POINTER(Genotypes))]


class Selection(_Sized):
    _initialiser = "zna_selection_init"
    _fields_ = [("size", ctypes.c_size_t), ("analysis", ctypes.c_int), ("variable", ctypes.c_int),
                ("allele", ctypes.c_int)]


class MapOptions(_Sized):
    _initialiser = "zna_map_options_init"
    _fields_ = [("size", ctypes.c_size_t), ("analysis", ctypes.c_int), ("variable", ctypes.c_int),
                ("allele", ctypes.c_int), ("bandwidth", ctypes.c_double), ("dist", _D),
                ("distance_scale", ctypes.c_double),
                ("support", ctypes.POINTER(Thresholds)), ("neighbours", ctypes.c_int),
                ("selection", ctypes.POINTER(Selection))]


class Grid(_Sized):
    _initialiser = "zna_grid_init"
    _fields_ = [("size", ctypes.c_size_t), ("n_x", ctypes.c_int), ("n_y", ctypes.c_int),
                ("grid_x", _D), ("grid_y", _D), ("mask", _D)]


class GridSpacing(_Sized):
    _initialiser = "zna_grid_spacing_init"
    _fields_ = [("size", ctypes.c_size_t), ("given", ctypes.c_int), ("cells", ctypes.c_double),
                ("step", ctypes.c_double), ("margin", ctypes.c_double)]


class Surfaces(_Sized):
    _initialiser = "zna_surfaces_init"
    _fields_ = [("size", ctypes.c_size_t), ("magnitude", _D), ("angle", _D),
                ("magnitude_absent", _D), ("angle_absent", _D), ("status", _I32),
                ("n_eff", _D), ("sites_eff", _D), ("rcond", _D), ("noise_scaled", _D),
                ("noise_scaled_absent", _D)]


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
                ("known", ctypes.POINTER(BandwidthEvaluation)), ("n_known", ctypes.c_longlong),
                ("selection", ctypes.POINTER(Selection))]


class BandwidthChoice(_Sized):
    _initialiser = None
    _fields_ = [("size", ctypes.c_size_t), ("value", ctypes.c_double), ("flag", ctypes.c_int),
                ("criterion", ctypes.c_int), ("leave_out", ctypes.c_int), ("n_sites", ctypes.c_int),
                ("lower", ctypes.c_double), ("upper", ctypes.c_double),
                ("n_evaluated", ctypes.c_longlong)]


class PermutationOptions(_Sized):
    _initialiser = "zna_permutation_options_init"
    _fields_ = [("size", ctypes.c_size_t), ("permutations", ctypes.c_longlong),
                ("seed", ctypes.c_uint64), ("strata", _I), ("null_model", ctypes.c_int),
                ("locus_blocks", _I), ("cluster_z", ctypes.c_double)]


class PermutationOutputs(_Sized):
    _initialiser = "zna_permutation_outputs_init"
    _fields_ = [("size", ctypes.c_size_t), ("p", _D), ("p_fwer", _D), ("q", _D),
                ("null_maxima", _D), ("observed_maximum", ctypes.c_double),
                ("global_p", ctypes.c_double), ("tested_cells", ctypes.c_longlong),
                ("generator", ctypes.c_char_p), ("studentised", _D),
                ("null_maxima_count", ctypes.c_longlong), ("largest_masses", _D),
                ("raised_cells", ctypes.c_void_p), ("raised_user", ctypes.c_void_p),
                ("boundaries", ctypes.c_void_p)]


class BoundaryObject(ctypes.Structure):
    """zna_boundary_object: one boundary object."""
    _fields_ = [("id", ctypes.c_longlong), ("first_cell", ctypes.c_longlong),
                ("cells", ctypes.c_longlong), ("cells_fwer", ctypes.c_longlong),
                ("cells_q", ctypes.c_longlong), ("mass", ctypes.c_double), ("p", ctypes.c_double),
                ("area", ctypes.c_double), ("diameter", ctypes.c_double),
                ("mean_magnitude", ctypes.c_double), ("max_magnitude", ctypes.c_double),
                ("mean_z", ctypes.c_double), ("max_z", ctypes.c_double),
                ("direction", ctypes.c_double), ("centre_x", ctypes.c_double),
                ("centre_y", ctypes.c_double), ("top_variables", ctypes.c_int * 5),
                ("top_shares", ctypes.c_double * 5)]


class Boundaries(_Sized):
    _initialiser = "zna_boundaries_init"
    _fields_ = [("size", ctypes.c_size_t), ("cluster_z", ctypes.c_double),
                ("alpha", ctypes.c_double), ("magnitude", _D), ("angle", _D),
                ("doubled_angle", ctypes.c_int), ("studentised", _D), ("p_fwer", _D), ("q", _D),
                ("largest_masses", _D), ("permutations", ctypes.c_longlong),
                ("objects", ctypes.POINTER(BoundaryObject)), ("capacity", ctypes.c_longlong),
                ("object_size", ctypes.c_size_t), ("object_of_cell", _I32),
                ("count", ctypes.c_longlong), ("singletons", ctypes.c_longlong),
                ("largest_mass", ctypes.c_double), ("largest_mass_p", ctypes.c_double)]


class BandwidthFlatness(_Sized):
    _initialiser = "zna_bandwidth_flatness_init"
    _fields_ = [("size", ctypes.c_size_t), ("tolerance", ctypes.c_double),
                ("lower", ctypes.c_double), ("upper", ctypes.c_double),
                ("best_at", ctypes.c_double), ("best_trace", ctypes.c_double),
                ("flat", ctypes.c_int), ("nearly_global", ctypes.c_int)]


class MonteCarlo(_Sized):
    _initialiser = "zna_monte_carlo_init"
    _fields_ = [("size", ctypes.c_size_t), ("alpha", ctypes.c_double), ("groups", ctypes.c_int),
                ("se_at_alpha", ctypes.c_double), ("near_alpha", ctypes.c_longlong),
                ("tested", ctypes.c_longlong), ("significant", ctypes.c_longlong),
                ("share_se", ctypes.c_double)]


_SIZED = [RunOptions, Thresholds, Genotypes, Samples, Selection, MapOptions, Grid, GridSpacing, Surfaces,
          BandwidthOptions, PermutationOptions, PermutationOutputs, MonteCarlo,
          BandwidthFlatness, Boundaries]
_E = ctypes.POINTER(Error)
_CI = ctypes.POINTER(ctypes.c_int)
_PROTOTYPES = {
    "zna_status_message": (ctypes.c_char_p, [ctypes.c_int]),
    "zna_version": (ctypes.c_char_p, []),
    "zna_default_grid_size": (ctypes.c_int, [_D, ctypes.c_int, ctypes.POINTER(GridSpacing),
                                             _CI, _CI, _E]),
    "zna_default_grid": (ctypes.c_int, [_D, ctypes.c_int, ctypes.POINTER(GridSpacing), _D,
                                        ctypes.c_int, _D, ctypes.c_int, _E]),
    "zna_check_grid": (ctypes.c_int, [ctypes.POINTER(Grid), _E]),
    "zna_convex_hull": (ctypes.c_int, [_D, ctypes.c_int, _D, _CI, _E]),
    "zna_hull_mask": (ctypes.c_int, [_D, ctypes.c_int, ctypes.POINTER(Grid), _D, _E]),
    "zna_near_mask": (ctypes.c_int, [_D, ctypes.c_int, ctypes.POINTER(Grid), ctypes.c_double, _D,
                                     _E]),
    "zna_parse_mask": (ctypes.c_int, [ctypes.c_char_p, _CI, _D, _E]),
    "zna_layer_name": (ctypes.c_int, [ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p,
                                      ctypes.c_char_p, ctypes.c_size_t,
                                      ctypes.POINTER(ctypes.c_size_t), _E]),
    "zna_support_threshold_set": (ctypes.c_int, [ctypes.POINTER(Thresholds), ctypes.c_char_p,
                                                 ctypes.c_double, _E]),
    "zna_genotypes_numbers": (ctypes.c_int, [ctypes.POINTER(Genotypes), _CI, _E]),
    "zna_bed_open": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int64, ctypes.c_int64,
                                    ctypes.POINTER(ctypes.c_void_p), _E]),
    "zna_bed_genotypes": (ctypes.POINTER(Genotypes), [ctypes.c_void_p]),
    "zna_bed_close": (None, [ctypes.c_void_p]),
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
    "zna_bandwidth_flatness_of": (ctypes.c_int, [ctypes.POINTER(BandwidthEvaluation),
                                                 ctypes.c_longlong,
                                                 ctypes.POINTER(BandwidthFlatness), _E]),
    "zna_monte_carlo_error": (ctypes.c_int, [_D, ctypes.c_longlong, _D, ctypes.c_longlong,
                                             ctypes.POINTER(MonteCarlo), _E]),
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


def dosage_genotypes(matrix):
    """The zna_genotypes view of an (n_ind, n_loci) matrix of single bytes, in
    place: its strides, whichever the order (kept alive by the caller)."""
    rows, columns = matrix.strides
    return Genotypes(layout=GENOTYPES_DOSAGE, n_ind=matrix.shape[0], n_loci=matrix.shape[1],
                     codes=matrix.ctypes.data, stride=columns, individual_stride=rows)


def dosage_samples(coords, matrix):
    """The zna_samples view of coordinates and a dosage matrix; the struct
    keeps the genotypes' view alive, the caller the arrays."""
    genotypes = dosage_genotypes(matrix)
    s = Samples(kind=CODOMINANT, n_ind=coords.shape[0], n_col=2 * matrix.shape[1],
                coords=a.pointer(coords), genotypes=ctypes.pointer(genotypes))
    s._genotypes = genotypes
    return s


class BedFile:
    """A PLINK 1 .bed of n_ind individuals and n_loci variants, memory-mapped
    by the library (zna_bed_open) and read in place; unmapped when collected."""

    def __init__(self, path, n_ind, n_loci, names):
        self.n_ind, self.n_loci = n_ind, n_loci
        self._handle = ctypes.c_void_p()
        self._library = analysis()
        error = Error()
        status = self._library.zna_bed_open(os.fsencode(path), n_ind, n_loci,
                                            ctypes.byref(self._handle), ctypes.byref(error))
        raise_for(status, error, names)
        self.genotypes = self._library.zna_bed_genotypes(self._handle)

    def __del__(self):
        if getattr(self, "_handle", None):
            self._library.zna_bed_close(self._handle)
            self._handle = None


def bed_samples(coords, bed):
    """The zna_samples view of coordinates and a mapped bed (kept alive by
    the caller)."""
    return Samples(kind=CODOMINANT, n_ind=coords.shape[0], n_col=2 * bed.n_loci,
                   coords=a.pointer(coords), genotypes=bed.genotypes)


def genotypes_numbers(genotypes, n_loci, names):
    """Per locus, the numbers the library gives A2 and A1 (0: not carried) in
    compact genotypes (a pointer to their zna_genotypes view)."""
    numbers = np.zeros((n_loci, 2), dtype=np.int32)
    error = Error()
    status = analysis().zna_genotypes_numbers(genotypes, a.pointer(numbers), ctypes.byref(error))
    raise_for(status, error, names)
    return numbers


def dosage_numbers(matrix, names):
    """Per locus, the numbers the library gives A2 and A1 (0: not carried)."""
    return genotypes_numbers(ctypes.byref(dosage_genotypes(matrix)), matrix.shape[1], names)


def check(samples_struct, options, names):
    """Refuse what no analysis may be given (zna_check_samples)."""
    error = Error()
    status = analysis().zna_check_samples(ctypes.byref(samples_struct),
                                          None if options is None else ctypes.byref(options),
                                          ctypes.byref(error))
    raise_for(status, error, names)


def selection(analysis, variable=0, allele=0):
    """A pointer to the zna_selection of what is analysed, for the `selection`
    of MapOptions and BandwidthOptions (which then keep it alive)."""
    return ctypes.pointer(Selection(analysis=analysis, variable=variable, allele=allele))


def thresholds(min_support):
    """zna_support_thresholds from a dict such as {"sites": 3, "rcond": 0.01,
    "neff": 0}; None gives the library's defaults."""
    t = Thresholds()
    if min_support is None:
        return t
    for key, value in dict(min_support).items():
        error = Error()
        status = analysis().zna_support_threshold_set(ctypes.byref(t), str(key).encode(),
                                                      a.real("min_support", value),
                                                      ctypes.byref(error))
        raise_for(status, error, {})
    return t


class Run:
    """zna_run_options for one library call, and the call itself.

    The call runs on a worker thread while the calling thread waits in short
    steps, so that Ctrl-C reaches Python within a fraction of a second even
    in a long call: it sets a flag that the library's progress callback
    (always installed, on the worker thread, where no signal is delivered)
    returns as a cancellation, and once the library has stopped the
    KeyboardInterrupt is raised. The caller's progress(done, total) -> bool
    runs on the calling thread, the worker waiting for its answer; False, or
    an exception, cancels the call (the exception is raised again)."""

    _STEP = 0.05  # seconds between looks at the worker

    def __init__(self, threads=0, progress=None):
        threads = a.integer("threads", threads, 0)
        if progress is True:
            progress = TextBar()
        elif progress is False:
            progress = None
        if progress is not None and not callable(progress):
            a.fail("progress", "must be True, False or callable as progress(done, total)")
        self._progress = progress
        self._cancel = threading.Event()
        self._changed = threading.Condition()
        self._pending = None  # a report waiting for the calling thread's answer
        self._answer = None
        self._finished = False
        self._callback = PROGRESS(self._report)  # must outlive the call
        self.options = RunOptions(threads=threads, progress=self._callback)

    def _report(self, _user, done, total):
        # On the worker thread, inside the library: nothing here may raise.
        if self._progress is None or self._cancel.is_set():
            return 0 if self._cancel.is_set() else 1
        with self._changed:
            self._pending, self._answer = (done, total), None
            self._changed.notify_all()
            while self._answer is None and not self._cancel.is_set():
                self._changed.wait(self._STEP)
            return 0 if self._cancel.is_set() or self._answer is False else 1

    def call(self, function, *args):
        """function(*args) on a worker thread; returns its result."""
        outcome, failure = [], []

        def work():
            try:
                outcome.append(function(*args))
            except BaseException as error:  # a ctypes error: raised again on the calling thread
                failure.append(error)
            finally:
                with self._changed:
                    self._finished = True
                    self._changed.notify_all()

        worker = threading.Thread(target=work, name="zonaris call", daemon=True)
        try:
            worker.start()
            self._serve()
        except BaseException:  # Ctrl-C, or the progress callback's own exception
            self._cancel.set()
            with self._changed:
                self._changed.notify_all()
            while worker.is_alive():  # the library stops at its next report
                try:
                    worker.join(self._STEP)
                except KeyboardInterrupt:
                    pass
            raise
        worker.join()
        if failure:
            raise failure[0]
        return outcome[0]

    def _serve(self):
        """Answer the worker's progress reports until the call is over."""
        while True:
            with self._changed:
                while self._pending is None and not self._finished:
                    self._changed.wait(self._STEP)
                if self._pending is None:
                    return
                report, self._pending = self._pending, None
            go_on = self._progress(*report) is not False
            with self._changed:
                self._answer = go_on
                if not go_on:
                    self._cancel.set()
                self._changed.notify_all()


def grid_struct(grid_x, grid_y, mask):
    grid = Grid(n_x=grid_x.shape[0], n_y=grid_y.shape[0], grid_x=a.pointer(grid_x),
                grid_y=a.pointer(grid_y))
    if mask is not None:
        grid.mask = a.pointer(mask)
    return grid


def surfaces_struct(n_x, n_y, dominant_locus, support):
    """zna_surfaces over new (n_x, n_y) arrays, returned beside it by name."""
    names_out = ["magnitude", "angle", "noise_scaled"]
    if dominant_locus:
        names_out += ["magnitude_absent", "angle_absent", "noise_scaled_absent"]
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
    noise_scaled, status (int32), and magnitude_absent/angle_absent/
    noise_scaled_absent for a dominant locus,
    n_eff/sites_eff/rcond with support=True."""
    grid = grid_struct(grid_x, grid_y, mask)
    surfaces, out = surfaces_struct(grid_x.shape[0], grid_y.shape[0], dominant_locus, support)
    error = Error()
    status = run.call(analysis().zna_map, ctypes.byref(samples_struct), ctypes.byref(grid),
                      ctypes.byref(options), ctypes.byref(run.options), ctypes.byref(surfaces),
                      ctypes.byref(error))
    raise_for(status, error, names)
    return out
