"""choose_bandwidth: the kernel bandwidth that predicts the data best."""

import ctypes
from dataclasses import dataclass
from typing import Dict, Optional

import numpy as np

from . import _analysis as an
from . import _arguments as a

CRITERIA = {"cv": 0, "aicc": 1}
LEAVE_OUT = {"site": 0, "individual": 1}
FLAGS = {0: "optimum", 1: "at the lower end", 2: "at the upper end", 3: "none supported"}


@dataclass
class BandwidthChoice:
    """The outcome of choose_bandwidth.

    value: the chosen bandwidth (NaN unless flag == "optimum"); flag: "optimum",
    "at the lower end" or "at the upper end" of the range searched (the
    optimum may lie beyond it), or "none supported"; criterion, leave_out;
    n_sites: distinct sites; lower, upper: the range searched; evaluations:
    every point scored, ascending, with columns at, score (+inf where some
    fit was unsupported), unsupported (such fits) and trace (tr L)."""
    value: float
    flag: str
    criterion: str
    leave_out: str
    n_sites: int
    lower: float
    upper: float
    evaluations: np.ndarray

    def flatness(self) -> Dict[str, float]:
        """How sharply the scores pick the bandwidth, by the library's rule: the
        range (lower, upper) where the score stays within 1% of its best, flat
        when it spans more than a factor of two, and nearly_global when the best
        fit's smoother has a trace below 6 (one plane over the area has 3)."""
        e = self.evaluations
        rows = (an.BandwidthEvaluation * e.shape[0])(
            *[an.BandwidthEvaluation(r["at"], r["score"], r["unsupported"], r["trace"]) for r in e])
        f = an.BandwidthFlatness()
        error = an.Error()
        an.raise_for(an.analysis().zna_bandwidth_flatness_of(rows, e.shape[0], ctypes.byref(f),
                                                              ctypes.byref(error)), error, {})
        return {"lower": f.lower, "upper": f.upper, "best_at": f.best_at,
                "best_trace": f.best_trace, "flat": bool(f.flat),
                "nearly_global": bool(f.nearly_global)}

    def plot(self, *, ax=None, title: Optional[str] = None):
        """Draws the score over the bandwidths (log axis), the choice, and the
        range where the score stays within 1% of its best (matplotlib).
        Returns a dict recording what was drawn."""
        from . import _plot
        return _plot.plot_bandwidth(self, ax=ax, title=title)

    def bandwidth(self) -> float:
        """The chosen value, or ValueError saying why there is none."""
        if self.flag != "optimum":
            a.fail("bandwidth", f"no {self.criterion} optimum: the best score lies {self.flag} "
                                f"of the range searched ({self.lower:.6g} .. {self.upper:.6g}); "
                                f"give a bandwidth, or a wider range to choose_bandwidth")
        return self.value


def choose_bandwidth(data, kind: Optional[str] = None, *, criterion: str = "cv",
                     leave_out: str = "site", trait=None, locus=None, allele=None,
                     lower: Optional[float] = None, upper: Optional[float] = None,
                     min_support: Optional[Dict[str, float]] = None, threads: int = 0,
                     progress=None, **table) -> BandwidthChoice:
    """Chooses the Gaussian kernel's bandwidth by leave-out cross-validation
    ("cv": each site, or with leave_out="individual" each individual, left out
    in turn and predicted by the local fit of the others) or by the pooled
    corrected Akaike criterion ("aicc"), over every variable of the analysis or
    the one given by trait / locus / allele. The search scans from half the
    smallest distance between two sites to the diagonal of the samples' extent
    (or lower .. upper), then refines the best bracket. A fit that fails the
    support thresholds (min_support) scores +inf. data and the table keywords
    (x, y, columns, ignore, genotypes, ...) are those of wombling()."""
    from .analyses import _samples, _selection
    if criterion not in CRITERIA:
        a.fail("criterion", f"must be 'cv' or 'aicc', got {criterion!r}")
    if leave_out not in LEAVE_OUT:
        a.fail("leave_out", f"must be 'site' or 'individual', got {leave_out!r}")
    keys = ("x", "y", "columns", "ignore", "genotypes", "partial_genotypes",
            "minus_one_as_missing", "centre", "standardise")
    unknown = set(table) - set(keys)
    if unknown:
        raise TypeError(f"choose_bandwidth() got unexpected keywords {sorted(unknown)}")
    defaults = dict(x="x", y="y", columns=None, ignore=None, genotypes="auto",
                    partial_genotypes="refuse", minus_one_as_missing=False, centre=False,
                    standardise=False)
    defaults.update(table)
    s = _samples(data, kind, *(defaults[k] for k in keys))
    analysis, variable, code, _ = _selection(s, trait, locus, allele)
    thresholds = an.thresholds(min_support)
    options = an.BandwidthOptions(criterion=CRITERIA[criterion], leave_out=LEAVE_OUT[leave_out],
                                  selection=an.selection(analysis, variable, code),
                                  support=ctypes.pointer(thresholds))
    if lower is not None:
        options.lower = a.real("lower", lower, positive=True)
    if upper is not None:
        options.upper = a.real("upper", upper, positive=True)
    capacity = ctypes.c_longlong()
    library = an.analysis()
    error = an.Error()
    names = {"n_col": "data", "n_ind": "coords",
             "variable": "trait" if s.kind == "quantitative" else "locus"}
    an.raise_for(library.zna_bandwidth_capacity(ctypes.byref(options), s.n_ind, 0,
                                                ctypes.byref(capacity)), error, names)
    rows = (an.BandwidthEvaluation * capacity.value)()
    choice = an.BandwidthChoice()
    choice.size = ctypes.sizeof(choice)
    run = an.Run(threads, progress)
    status = run.call(library.zna_choose_bandwidth, ctypes.byref(s.struct()),
                      ctypes.byref(options), ctypes.byref(run.options), ctypes.byref(choice), rows,
                      capacity.value, ctypes.byref(error))
    an.raise_for(status, error, names)
    evaluations = np.array([(r.at, r.score, r.unsupported, r.trace)
                            for r in rows[:choice.n_evaluated]],
                           dtype=[("at", "f8"), ("score", "f8"), ("unsupported", "i8"),
                                  ("trace", "f8")])
    return BandwidthChoice(choice.value, FLAGS.get(choice.flag, str(choice.flag)), criterion,
                           leave_out, choice.n_sites, choice.lower, choice.upper, evaluations)
