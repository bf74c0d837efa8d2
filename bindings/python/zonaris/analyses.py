"""zonaris.wombling and its kin: whole analyses of a table of individuals."""

import ctypes
from typing import Callable, Dict, Optional, Sequence, Union

from . import _analysis as an
from . import _arguments as a
from . import grid as grids
from . import samples as sm
from .result import Layer, Wombling

Progress = Callable[[int, int], Optional[bool]]


def _samples(data, kind, x, y, columns, ignore, genotypes, partial_genotypes,
             minus_one_as_missing, centre=False, standardise=False) -> sm.Samples:
    if isinstance(data, sm.Samples):
        return data
    if kind is None:
        a.fail("kind", "give the kind of data: 'quantitative', 'dominant' or 'codominant'")
    return sm.from_table(data, kind, x=x, y=y, columns=columns, ignore=ignore,
                         genotypes=genotypes, partial_genotypes=partial_genotypes,
                         minus_one_as_missing=minus_one_as_missing, centre=centre,
                         standardise=standardise)


def _variable_index(names: Sequence[str], value, what: str) -> int:
    """A 1-based index from a name or number (as zonaris-map's --trait NAME|N)."""
    if isinstance(value, str):
        if value in names:
            return names.index(value) + 1
        try:
            value = int(value)
        except ValueError:
            a.fail(what, f"no {what} '{value}' (there are: {', '.join(names)})")
    number = a.integer(what, value, 1)
    if number > len(names):
        a.fail(what, f"{what} {number} is outside 1..{len(names)}")
    return number


def _selection(s: sm.Samples, trait, locus, allele):
    """(analysis, variable, allele code, layer names) for the options given."""
    if s.kind == "quantitative":
        if locus is not None or allele is not None:
            a.fail("locus", "quantitative data have traits: use trait=")
        if trait is None:
            return an.SYSTEMIC, 0, 0, [grids.layer_name(an.LAYER_SYSTEMIC)]
        v = _variable_index(s.variables, trait, "trait")
        return an.VARIABLE, v, 0, [grids.layer_name(an.LAYER_TRAIT, s.variables[v - 1])]
    if trait is not None:
        a.fail("trait", f"{s.kind} data have loci: use locus=")
    if locus is None:
        if allele is not None:
            a.fail("allele", "an allele needs its locus=")
        return an.SYSTEMIC, 0, 0, [grids.layer_name(an.LAYER_SYSTEMIC)]
    v = _variable_index(s.variables, locus, "locus")
    name = s.variables[v - 1]
    if s.kind == "dominant":
        if allele is not None:
            a.fail("allele", "dominant loci have no alleles")
        return an.VARIABLE, v, 0, [grids.layer_name(an.LAYER_BAND_PRESENT, name),
                                   grids.layer_name(an.LAYER_BAND_ABSENT, name)]
    if allele is None:
        a.fail("allele", f"give the allele of locus '{name}' to map")
    loc = s.loci[v - 1]
    key = sm.allele_label(loc, allele)
    if key is None:
        a.fail("allele", f"locus '{name}' has no allele '{allele}' (it has: "
                         f"{', '.join(loc.labels)})")
    return an.VARIABLE, v, loc.first_code + loc.labels.index(key), \
        [grids.layer_name(an.LAYER_ALLELE, name, key)]


class _Prepared:
    """What every analysis of a table shares: the coded samples, the variable
    mapped, the grid, the mask and the map options."""

    def __init__(self, data, kind, table, selection, grid, bandwidth, min_support):
        self.samples = _samples(data, kind, *table)
        s = self.samples
        self.analysis, self.variable, self.code, self.names = _selection(s, *selection)
        self.error_names = {"n_col": "data", "n_ind": "coords",
                            "variable": "trait" if s.kind == "quantitative" else "locus"}
        an.check(s.struct(), None, self.error_names)
        self.struct = s.struct()
        self.bandwidth = None if bandwidth is None else a.real("bandwidth", bandwidth, positive=True)
        grid_x, grid_y, cells, step, margin, mask = grid
        if (grid_x is None) != (grid_y is None):
            a.fail("grid_x", "grid_x and grid_y go together")
        if grid_x is None:
            self.grid_x, self.grid_y = grids.make_grid(s.coords, cells=cells, step=step,
                                                       margin=margin)
        else:
            if cells is not None or step is not None or margin is not None:
                a.fail("grid_x", "an explicit grid cannot be combined with cells, step or margin")
            self.grid_x = a.doubles("grid_x", grid_x, ndim=1, finite=True)
            self.grid_y = a.doubles("grid_y", grid_y, ndim=1, finite=True)
        self.mask = grids.make_mask(mask, s.coords, self.grid_x, self.grid_y)
        self.thresholds = an.thresholds(min_support)

    def options(self, bandwidth):
        return an.MapOptions(selection=an.selection(self.analysis, self.variable, self.code),
                             bandwidth=bandwidth, support=ctypes.pointer(self.thresholds))

    def result(self, out, bandwidth, choice=None, significance=None):
        measures = {k: out[k] for k in ("n_eff", "sites_eff", "rcond") if k in out}
        layers = {self.names[0]: Layer(out["magnitude"], out["angle"], out["status"], measures,
                                       significance or {}, out["noise_scaled"])}
        if len(self.names) == 2:
            layers[self.names[1]] = Layer(out["magnitude_absent"], out["angle_absent"],
                                          out["status"].copy(), dict(measures),
                                          noise_scaled=out["noise_scaled_absent"])
        return Wombling(self.samples.kind, bandwidth, self.grid_x, self.grid_y, self.mask,
                        self.samples.coords, layers, choice)


def _bandwidth(prepared, bandwidth, selection, min_support, threads, progress):
    """The bandwidth given, or the one choose_bandwidth finds for "cv" or "aicc"."""
    if not isinstance(bandwidth, str):
        return a.real("bandwidth", bandwidth, positive=True), None
    from .bandwidth import choose_bandwidth
    choice = choose_bandwidth(prepared.samples, criterion=bandwidth, trait=selection[0],
                              locus=selection[1], allele=selection[2], min_support=min_support,
                              threads=threads, progress=progress)
    return choice.bandwidth(), choice


def wombling(data, kind: Optional[str] = None, *, bandwidth: Union[float, str],
             x: str = "x", y: str = "y", columns: Optional[Sequence[str]] = None,
             ignore: Optional[Sequence[str]] = None, trait=None, locus=None, allele=None,
             grid_x=None, grid_y=None, cells: Optional[int] = None,
             step: Optional[float] = None, margin: Optional[float] = None, mask="hull",
             genotypes: str = "auto", partial_genotypes: str = "refuse",
             minus_one_as_missing: bool = False, centre: bool = False,
             standardise: bool = False,
             min_support: Optional[Dict[str, float]] = None, support: bool = False,
             threads: int = 0, progress: Optional[Progress] = None,
             crs: Optional[str] = None) -> Wombling:
    """Boundary surfaces of a table of georeferenced individuals, as
    zonaris-map computes them.

    data: a pandas DataFrame with coordinate columns `x` and `y` and data
      columns (all others, or `columns`, less `ignore`), or zonaris.Samples.
    kind: "quantitative", "dominant" or "codominant" (see zonaris.samples for
      how each is read).
    bandwidth: the Gaussian kernel's standard deviation in coordinate units,
      or "cv" (leave-one-site-out cross-validation) or "aicc" to choose it
      with choose_bandwidth (the choice is the result's bandwidth_choice).
    minus_one_as_missing: read -1 as missing instead of refusing it; centre:
      subtract each trait's mean first (quantitative), so that a missing
      value weighs as an average one, not as 0 (zonaris-map's --centre);
      standardise: centre, then divide each trait by its standard deviation
      (zonaris-map's --standardise; a trait with sd 0 is refused).
    trait / locus / allele: map one variable instead of all (a name or a
      1-based number; a codominant locus needs its allele label; a dominant
      locus gives two layers, band present and band absent).
    grid_x, grid_y: explicit grid positions; else make_grid(cells, step,
      margin) over the samples.
    mask: "hull" (default), "none", "near:D" or an (n_x, n_y) array.
    min_support: thresholds of the local support, {"sites": 3, "rcond": 0.01,
      "neff": 0} by default; a cell below them is unsupported (status 2).
    support: also return each layer's n_eff, sites_eff and rcond surfaces.
    threads: worker threads, 0 for all cores (the bits do not depend on it).
    progress: True for a text bar on stderr, or progress(done, total) called
      on this thread; returning False cancels (zonaris.Cancelled), an
      exception cancels and is raised again. Ctrl-C stops the call within a
      fraction of a second, with or without it (KeyboardInterrupt).
    crs: the coordinates' CRS ("EPSG:32633", a PROJ string or WKT), kept with
      the result (to_xarray); the package does not reproject.

    Returns a Wombling (to_dataframe(), to_xarray(), summary())."""
    prepared = _Prepared(data, kind, (x, y, columns, ignore, genotypes, partial_genotypes,
                                      minus_one_as_missing, centre, standardise),
                         (trait, locus, allele),
                         (grid_x, grid_y, cells, step, margin, mask), None, min_support)
    h, choice = _bandwidth(prepared, bandwidth, (trait, locus, allele), min_support, threads,
                           progress)
    run = an.Run(threads, progress)
    out = an.map_surfaces(prepared.struct, prepared.grid_x, prepared.grid_y, prepared.mask,
                          prepared.options(h), run, prepared.error_names,
                          dominant_locus=len(prepared.names) == 2, support=support)
    result = prepared.result(out, h, choice)
    result.crs = _crs(crs)
    return result


def _crs(crs):
    if crs is not None and not isinstance(crs, str):
        a.fail("crs", "must be a string such as 'EPSG:32633'")
    return crs
