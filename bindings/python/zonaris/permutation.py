"""permutation_test: is a boundary real? p, p_fwer and q surfaces."""

import ctypes
from typing import Dict, Optional, Sequence, Union

import numpy as np

from . import _analysis as an
from . import _arguments as a
from . import _tables as tb
from . import samples as sm
from .analyses import _bandwidth, _crs, _Prepared
from .result import Wombling

_NULL_MAXIMA = 65536


def permutation_test(data, kind: Optional[str] = None, *, bandwidth: Union[float, str],
                     permutations: int = 999, seed: int = 1, null: Optional[str] = None,
                     strata: Optional[Sequence] = None,
                     trait=None, locus=None, allele=None, grid_x=None, grid_y=None,
                     cells: Optional[int] = None, step: Optional[float] = None,
                     margin: Optional[float] = None, mask="hull",
                     min_support: Optional[Dict[str, float]] = None, support: bool = False,
                     threads: int = 0, progress=None, x: str = "x", y: str = "y",
                     columns=None, ignore=None, genotypes: str = "auto",
                     partial_genotypes: str = "refuse",
                     minus_one_as_missing: bool = False, centre: bool = False,
                     standardise: bool = False,
                     crs: Optional[str] = None, cluster_z: float = 3.0) -> Wombling:
    """The surfaces of wombling() with, for every cell that has a value, its
    p-value against `permutations` replicates of a null, each replicate k
    derived from (seed, k) alone. null="free" (the default, as on the
    command line) permutes whole individuals over the sampling locations
    (freely, or within equal values of `strata`, one per individual), which
    also flags isolation by distance. null="concordance" asks whether the
    loci change together: each locus's (or trait's) gradients, less the
    noise of their cell's sampling, are moved on their own around the grid
    in every replicate, and each cell adds its own noise back; it needs two
    loci or traits and no strata. The first layer's significance holds p (per cell),
    p_fwer (family-wise, max-T over the tested cells), q
    (Benjamini-Hochberg) and z (each tested cell's studentised statistic,
    which zonaris-map's pictures colour); result.permutation holds global_p, the generator's
    name, the null maxima (of the first min(permutations, 65536)
    permutations: memory does not grow with permutations) and the counts. The arguments are wombling()'s.
    The boundary objects, the groups of touching cells with z >= cluster_z
    weighed against every permutation's largest, are in
    result.permutation["boundaries"]; zonaris.boundaries(result) tabulates them.

    Free permutation destroys every spatial structure, isolation by distance
    included: under isolation by distance it flags boundaries everywhere. Use
    strata to keep broad structure out of the null. `strata` may name a
    column of the table instead (it then leaves the data, as zonaris-map's
    --strata COLUMN does); labels are numbered in text order, and a missing
    label, or strata that give every individual a stratum of its own, are
    refused."""
    strata_name = "strata"
    if isinstance(strata, str):
        strata_name, strata = f"column '{strata}'", _strata_column(data, strata, columns)
        ignore = list(ignore or []) + [strata_name[8:-1]]
    prepared = _Prepared(data, kind, (x, y, columns, ignore, genotypes, partial_genotypes,
                                      minus_one_as_missing, centre, standardise),
                         (trait, locus, allele),
                         (grid_x, grid_y, cells, step, margin, mask), None, min_support)
    h, choice = _bandwidth(prepared, bandwidth, (trait, locus, allele), min_support, threads,
                           progress)
    m = a.integer("permutations", permutations, 1, 2**62)
    model = _null_model(null, strata is not None)
    options = an.PermutationOptions(permutations=m, seed=a.integer("seed", seed, 0, 2**64 - 1),
                                    null_model=_NULL_MODELS.index(model))
    options.cluster_z = a.real("cluster_z", cluster_z)
    keep = None
    if strata is not None:
        labels = np.asarray(strata, dtype=object)
        if labels.shape != (prepared.samples.n_ind,):
            a.fail("strata", f"expected one value per individual ({prepared.samples.n_ind}), "
                             f"got shape {labels.shape}")
        keep = tb.code_strata(labels.tolist(), strata_name)
        options.strata = a.pointer(keep)
    n_x, n_y = prepared.grid_x.shape[0], prepared.grid_y.shape[0]
    surfaces, out = an.surfaces_struct(n_x, n_y, len(prepared.names) == 2, support)
    significance = {name: np.empty((n_x, n_y), order="F") for name in ("p", "p_fwer", "q", "z")}
    # The null's maxima of the first permutations alone: a fixed sample of
    # the null whatever m, so that memory does not grow with m.
    maxima = np.empty(min(m, _NULL_MAXIMA))
    outputs = an.PermutationOutputs()
    for name, values in significance.items():
        setattr(outputs, "studentised" if name == "z" else name, a.pointer(values))
    outputs.null_maxima = a.pointer(maxima)
    outputs.null_maxima_count = maxima.shape[0]
    # Room for the objects of any map: at most one in each 2 x 2 block of cells.
    n_x_, n_y_ = prepared.grid_x.shape[0], prepared.grid_y.shape[0]
    objects = (an.BoundaryObject * max(1, ((n_x_ + 1) // 2) * ((n_y_ + 1) // 2)))()
    object_of_cell = np.zeros((n_x_, n_y_), dtype=np.int32, order="F")
    found = an.Boundaries(alpha=0.05, objects=objects, capacity=len(objects),
                          object_of_cell=object_of_cell.ctypes.data_as(an._I32))
    outputs.boundaries = ctypes.cast(ctypes.pointer(found), ctypes.c_void_p)
    run = an.Run(threads, progress)
    error = an.Error()
    grid = an.grid_struct(prepared.grid_x, prepared.grid_y, prepared.mask)
    status = run.call(
        an.analysis().zna_permutation_test, ctypes.byref(prepared.struct), ctypes.byref(grid),
        ctypes.byref(prepared.options(h)), ctypes.byref(options), ctypes.byref(run.options),
        ctypes.byref(surfaces), ctypes.byref(outputs), ctypes.byref(error))
    an.raise_for(status, error, {**prepared.error_names, "null_model": "null"})
    result = prepared.result(out, h, choice, significance)
    result.crs = _crs(crs)
    result.permutation = {
        "permutations": m, "seed": int(options.seed), "global_p": outputs.global_p,
        "observed_maximum": outputs.observed_maximum, "tested_cells": outputs.tested_cells,
        "null": model, "generator": outputs.generator.decode() if outputs.generator else "",
        "null_maxima": maxima, "stratified": strata is not None,
        "monte_carlo": _monte_carlo(significance["p_fwer"], maxima, m),
        "boundaries": {
            "cluster_z": float(options.cluster_z), "singletons": found.singletons,
            "largest_mass": found.largest_mass, "largest_mass_p": found.largest_mass_p,
            "objects": [_object_fields(objects[k]) for k in range(found.count)],
            "variables": list(prepared.samples.variables),
            "object_of_cell": object_of_cell}}
    return result


_NULL_MODELS = ("free", "concordance")  # the library's ZNA_NULL_* values in order


def _object_fields(o):
    """A boundary object's fields by name, its leading variables as lists."""
    fields = {name: getattr(o, name) for name, _ in an.BoundaryObject._fields_}
    fields["top_variables"] = list(o.top_variables)
    fields["top_shares"] = list(o.top_shares)
    return fields


def _null_model(null, stratified):
    """The null a test runs: the one given, else free (the command line's
    default)."""
    if null is not None and null not in _NULL_MODELS:
        a.fail("null", f"expected 'free' or 'concordance', got {null!r}")
    model = null or "free"
    if stratified and model != "free":
        a.fail("strata", "restrict the free permutation only: they cannot be given with "
                         "null='concordance', which keeps each locus's own spatial pattern")
    return model


def _monte_carlo(p_fwer, maxima, m, alpha=0.05):
    """The library's Monte Carlo error of the test at alpha: the standard error
    of a p_fwer at alpha, the cells within two standard errors of it, and the
    jackknife standard error of the share of significant cells (NaN when only
    the first maxima were kept)."""
    mc = an.MonteCarlo(alpha=alpha)
    error = an.Error()
    values = np.ascontiguousarray(p_fwer.ravel(order="F"))
    every = maxima.shape[0] == m
    status = an.analysis().zna_monte_carlo_error(
        a.pointer(values), values.shape[0], a.pointer(maxima) if every else None, m,
        ctypes.byref(mc), ctypes.byref(error))
    an.raise_for(status, error, {})
    return {"alpha": alpha, "se_at_alpha": mc.se_at_alpha, "cells_near_alpha": mc.near_alpha,
            "significant_cells": mc.significant, "tested_cells": mc.tested,
            "share_se": mc.share_se}


def _strata_column(data, name, columns):
    """The labels of the table's column `name`, which must not be data too."""
    import pandas as pd
    if isinstance(data, sm.Samples):
        a.fail("strata", f"names column '{name}', but the data are coded samples; give the labels")
    frame = data if isinstance(data, pd.DataFrame) else pd.DataFrame(data)
    if name not in [str(c) for c in frame.columns]:
        a.fail("strata", f"no column '{name}' in the table")
    if columns is not None and name in [str(c) for c in columns]:
        a.fail("strata", f"column '{name}' is in columns; the strata group the individuals and "
                         f"cannot be data too")
    return frame[[c for c in frame.columns if str(c) == name][0]].tolist()
