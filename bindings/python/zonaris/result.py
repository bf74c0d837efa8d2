"""The result of an analysis: surfaces over a grid, with their statuses."""

from dataclasses import dataclass, field
from typing import Dict, Optional

import numpy as np

from .drivers import STATUS


@dataclass
class Layer:
    """One mapped surface: magnitude and angle (radians) with NaN wherever
    status != 0, the int32 status, and optionally the local support. A tested
    surface's significance holds p, p_fwer, q and z, each tested cell's
    studentised statistic. noise_scaled is the magnitude over its noise
    scale (the sum over the variables of their sd times the norm of the
    cell's slope operator over the individuals observed for each): unlike
    the raw magnitude, whose variance is largest at the edge of the samples,
    it compares across the map. NaN where status != 0 and where the scale is
    0 (no analysed variable varies)."""
    magnitude: np.ndarray
    angle: np.ndarray
    status: np.ndarray
    support: Dict[str, np.ndarray] = field(default_factory=dict)
    significance: Dict[str, np.ndarray] = field(default_factory=dict)
    noise_scaled: Optional[np.ndarray] = None


@dataclass
class Wombling:
    """Boundary surfaces of one analysis (see zonaris.wombling).

    layers maps each surface's name, as zonaris-map names its files
    ("systemic", "trait-NAME", "locus-NAME-allele-LABEL", "locus-NAME-present",
    "locus-NAME-absent"), to its Layer; magnitude, angle and status are those
    of the first. Arrays are (n_x, n_y): [i, j] is (grid_x[i], grid_y[j])."""
    kind: str
    bandwidth: float
    grid_x: np.ndarray
    grid_y: np.ndarray
    mask: np.ndarray
    coords: np.ndarray
    layers: Dict[str, Layer]
    bandwidth_choice: Optional[object] = None
    permutation: Optional[dict] = None
    crs: Optional[str] = None

    @property
    def name(self) -> str:
        return next(iter(self.layers))

    @property
    def magnitude(self) -> np.ndarray:
        return self.layers[self.name].magnitude

    @property
    def angle(self) -> np.ndarray:
        return self.layers[self.name].angle

    @property
    def status(self) -> np.ndarray:
        return self.layers[self.name].status

    def status_counts(self, layer: Optional[str] = None) -> Dict[int, int]:
        """Number of cells of each status."""
        values, counts = np.unique(self.layers[layer or self.name].status, return_counts=True)
        return {int(v): int(c) for v, c in zip(values, counts)}

    def summary(self) -> str:
        """A few lines for people: the grid, the statuses, the value range."""
        lines = [f"zonaris {self.kind} wombling, bandwidth {self.bandwidth:.6g}, "
                 f"{self.coords.shape[0]} individuals, grid {self.grid_x.shape[0]} x "
                 f"{self.grid_y.shape[0]}"]
        if self.bandwidth_choice is not None:
            c = self.bandwidth_choice
            lines.append(f"  bandwidth chosen by {c.criterion} over {c.lower:.6g} .. "
                         f"{c.upper:.6g} ({c.n_sites} sites)")
        if self.permutation:
            p = self.permutation
            # No p falls below 1/(m+1): at that floor it is a bound, not an estimate.
            floor = p["global_p"] <= 1.0 / (p["permutations"] + 1.0)
            lines.append(f"  {p['permutations']} replicates of the {p['null']} null (seed "
                         f"{p['seed']}, {p['generator']}): global p {'<= ' if floor else ''}"
                         f"{p['global_p']:.4g}")
            mc = p.get("monte_carlo")
            if mc and mc["tested_cells"]:
                share = 100.0 * mc["significant_cells"] / mc["tested_cells"]
                spread = (f", Monte Carlo standard error {100.0 * mc['share_se']:.2g} points"
                          if np.isfinite(mc["share_se"]) else "")
                lines.append(f"  {share:.3g}% of the tested cells with p_fwer < {mc['alpha']:g}"
                             f"{spread}; {mc['cells_near_alpha']} cells within two standard "
                             f"errors ({mc['se_at_alpha']:.2g}) of alpha")
            if p.get("boundaries"):
                from .boundaries import summary_lines
                lines.extend(summary_lines(p["boundaries"], p["permutations"]))
        for name, layer in self.layers.items():
            counts = self.status_counts(name)
            values = layer.magnitude[layer.status == 0]
            text = ", ".join(f"{c} {STATUS.get(s, f'status {s}')}" for s, c in sorted(counts.items()))
            lines.append(f"  {name}: {text}")
            if values.size:
                lines.append(f"    magnitude {values.min():.6g} .. {values.max():.6g}, "
                             f"median {np.median(values):.6g}")
            if layer.significance:
                tested = np.isfinite(layer.significance["p_fwer"])
                # Below alpha, as the command line counts and outlines them.
                significant = int((layer.significance["p_fwer"][tested] < 0.05).sum())
                lines.append(f"    {significant} of {int(tested.sum())} tested cells with "
                             f"p_fwer < 0.05")
            if counts.get(2):
                lines.append(f"    {counts[2]} cells unsupported: too few sites or a design "
                             f"too close to singular (min_support sets the thresholds)")
        return "\n".join(lines)

    def __str__(self) -> str:
        return self.summary()

    def plot(self, layer: Optional[str] = None, *, what: str = "map", ax=None, points: bool = True,
             groups=None, alpha: float = 0.05, title: Optional[str] = None):
        """Draws the map as the command line does (matplotlib): the
        studentised statistic z of a tested layer, else noise_scaled, with a
        colour bar that says which, a legend, the bandwidth in the title and, for a test,
        muted cells where q >= alpha with a thin solid q outline and a thicker
        dashed p_fwer outline; groups (one value per individual) colour the
        samples. what="null" draws a test's null distribution. Returns a dict
        recording what was drawn (title, colour_bar, legend, outlines, axes)."""
        from . import _plot
        if what == "null":
            return _plot.plot_null(self, ax=ax, title=title)
        if what != "map":
            raise ValueError('what: must be "map" or "null"')
        return _plot.plot_map(self, layer, ax=ax, points=points, groups=groups, alpha=alpha,
                              title=title)

    def to_dataframe(self, layer: Optional[str] = None):
        """The long table of zonaris-map's CSV: i, j, x, y, magnitude, angle,
        status (i fastest), then n_eff, sites_eff, rcond and p, p_fwer, q, z
        where computed, and noise_scaled."""
        import pandas as pd
        chosen = self.layers[layer or self.name]
        n_x, n_y = self.grid_x.shape[0], self.grid_y.shape[0]
        columns = {
            "i": np.tile(np.arange(n_x), n_y), "j": np.repeat(np.arange(n_y), n_x),
            "x": np.tile(self.grid_x, n_y), "y": np.repeat(self.grid_y, n_x),
            "magnitude": chosen.magnitude.ravel(order="F"),
            "angle": chosen.angle.ravel(order="F"),
            "status": chosen.status.ravel(order="F"),
        }
        for extra in (chosen.support, chosen.significance):
            columns.update({k: v.ravel(order="F") for k, v in extra.items()})
        if chosen.noise_scaled is not None:
            columns["noise_scaled"] = chosen.noise_scaled.ravel(order="F")
        return pd.DataFrame(columns)

    def to_xarray(self):
        """An xarray.Dataset with one variable per layer and quantity
        (NAME_magnitude, NAME_angle, NAME_status, ...) over the dimensions
        (y, x), x ascending and y descending as a north-up GeoTIFF opens; with
        a CRS, a CF grid mapping variable "spatial_ref" (needs pyproj) and the
        CRS string in attrs["crs"]. Every variable has units. Needs xarray."""
        try:
            import xarray  # noqa: F401
        except ImportError as error:
            raise ImportError("to_xarray needs xarray (Debian: python3-xarray)") from error
        from ._xarray import to_xarray
        return to_xarray(self)
