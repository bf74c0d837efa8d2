"""plot() of a result, of a bandwidth choice and of a test's null, with
matplotlib: what the command line's pictures show. Each returns a record of
what it drew (title, colour bar, legend entries, outline styles), which the
tests check instead of pixels."""

import numpy as np

# The command line's colours: cells without a value, and the outlines.
COLOURS = {"unsupported": "#A0A0A0", "not finite": "#FF7F0E", "failed cell": "#D62728"}
OUTLINES = {"q": {"color": "#000000", "linestyle": "solid", "linewidth": 1.2},
            "p_fwer": {"color": "#E7298A", "linestyle": (0, (4, 2)), "linewidth": 2.6}}


def _pyplot():
    try:
        import matplotlib.pyplot as plt
    except ImportError as error:
        raise ImportError("plot needs matplotlib (Debian: python3-matplotlib)") from error
    return plt


def _muted(rgba):
    """A colour washed out towards white, as the command line mutes the cells
    that the test does not find significant."""
    out = np.array(rgba, dtype=float)
    out[..., :3] = 0.35 * out[..., :3] + 0.65
    return out


def _edges(positions):
    """Cell edges half way between sorted positions (one cell: width 1)."""
    p = np.asarray(positions, dtype=float)
    if p.size == 1:
        return np.array([p[0] - 0.5, p[0] + 0.5])
    mid = (p[1:] + p[:-1]) / 2.0
    return np.concatenate([[p[0] - (mid[0] - p[0])], mid, [p[-1] + (p[-1] - mid[-1])]])


def _title(result, name):
    parts = [name, result.kind, f"bandwidth {result.bandwidth:.4g}"]
    if result.crs:
        parts.append(result.crs)
    if result.permutation:
        parts.append(f"{result.permutation['permutations']} replicates of the "
                     f"{result.permutation['null']} null")
    return ", ".join(parts)


def plot_map(result, layer=None, ax=None, points=True, groups=None, alpha=0.05, cmap="viridis",
             title=None):
    plt = _pyplot()
    from matplotlib.lines import Line2D
    from matplotlib.patches import Patch

    name = layer or result.name
    if name not in result.layers:
        raise ValueError(f"layer: no layer {name!r} (there are: {', '.join(result.layers)})")
    chosen = result.layers[name]
    ox = np.argsort(result.grid_x, kind="stable")
    oy = np.argsort(result.grid_y, kind="stable")
    gx, gy = np.asarray(result.grid_x)[ox], np.asarray(result.grid_y)[oy]
    # Coloured as zonaris-map colours its pictures: the studentised statistic
    # of a tested layer, else the noise-scaled magnitude, both comparable
    # across the map where the raw magnitude, noisiest at the samples' edge,
    # is not. (row, column) = (y, x), rows from the south: origin="lower" below.
    if "z" in chosen.significance:
        shown, label = chosen.significance["z"], "studentised statistic z"
    else:
        shown, label = chosen.noise_scaled, "noise-scaled magnitude"
    z = np.asarray(shown)[np.ix_(ox, oy)].T
    status = np.asarray(chosen.status)[np.ix_(ox, oy)].T
    has_value = (status == 0) & np.isfinite(z)
    tested = "q" in chosen.significance
    q = np.asarray(chosen.significance["q"])[np.ix_(ox, oy)].T if tested else None
    muted = has_value & ~(np.isfinite(q) & (q < alpha)) if tested else np.zeros_like(has_value)

    if ax is None:
        _, ax = plt.subplots(figsize=(9, 6))
    ex, ey = _edges(gx), _edges(gy)
    colormap = plt.get_cmap(cmap)
    legend = []
    bar = None
    if has_value.any():
        lo, hi = float(z[has_value].min()), float(z[has_value].max())
        if lo == hi:
            lo, hi = lo - 0.5, hi + 0.5
        norm = plt.Normalize(lo, hi)
        rgba = colormap(norm(np.where(has_value, z, lo)))
        rgba[muted] = _muted(rgba[muted])
        rgba[~has_value] = (1.0, 1.0, 1.0, 0.0)
        mappable = plt.cm.ScalarMappable(norm=norm, cmap=colormap)
        colour_bar = ax.figure.colorbar(mappable, ax=ax, shrink=0.7)
        colour_bar.set_label(label)
        bar = {"label": label, "range": (lo, hi)}
    else:
        rgba = np.zeros(z.shape + (4,))
    kinds = {"unsupported": status == 2, "not finite": (status == 3) | ((status == 0) & ~np.isfinite(z)),
             "failed cell": status < 0}
    for kind, cells in kinds.items():
        if cells.any():
            rgba[cells] = plt.matplotlib.colors.to_rgba(COLOURS[kind])
            legend.append({"label": kind, "type": "swatch", "colour": COLOURS[kind]})
    ax.imshow(rgba, origin="lower", extent=(ex[0], ex[-1], ey[0], ey[-1]), interpolation="nearest",
              aspect="equal")
    handles = [Patch(color=e["colour"], label=e["label"]) for e in legend]
    outlines = {}
    if tested:
        mid = len(colormap.colors) // 2 if hasattr(colormap, "colors") else 128
        swatch = _muted(colormap(mid / max(colormap.N - 1, 1)))
        legend.append({"label": "not significant", "type": "swatch", "colour": swatch})
        handles.append(Patch(color=swatch, label="not significant"))
        for which in ("q", "p_fwer"):
            values = np.asarray(chosen.significance[which])[np.ix_(ox, oy)].T
            indicator = (np.isfinite(values) & (values < alpha)).astype(float)
            if indicator.any() and gx.size > 1 and gy.size > 1:
                ax.contour(gx, gy, indicator, levels=[0.5], colors=OUTLINES[which]["color"],
                           linestyles=[OUTLINES[which]["linestyle"]],
                           linewidths=OUTLINES[which]["linewidth"])
            label = f"{which} < {alpha:g}"
            legend.append({"label": label, "type": "line", **OUTLINES[which]})
            handles.append(Line2D([], [], label=label, **OUTLINES[which]))
            outlines[which] = dict(OUTLINES[which])
    if points:
        coords = np.asarray(result.coords)
        if groups is None:
            ax.scatter(coords[:, 0], coords[:, 1], s=9, c="white", edgecolors="black", linewidths=0.5)
        else:
            groups = np.asarray(groups)
            if groups.shape[0] != coords.shape[0]:
                raise ValueError(f"groups: must hold one value per individual ({coords.shape[0]}), "
                                 f"has {groups.shape[0]}")
            palette = plt.get_cmap("tab10")
            for k, g in enumerate(dict.fromkeys(groups.tolist())):
                at = groups == g
                colour = palette(k % 10)
                ax.scatter(coords[at, 0], coords[at, 1], s=12, color=colour, edgecolors="black",
                           linewidths=0.5)
                legend.append({"label": str(g), "type": "point", "colour": colour})
                handles.append(Line2D([], [], marker="o", linestyle="", markerfacecolor=colour,
                                      markeredgecolor="black", label=str(g)))
    text = title or _title(result, name)
    ax.set_title(text, loc="left", fontsize=10, wrap=True)
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    if handles:
        ax.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.25, 0.25), fontsize=8,
                  frameon=False)
    return {"title": text, "colour_bar": bar, "legend": legend, "outlines": outlines,
            "bandwidth": result.bandwidth, "axes": ax}


def plot_null(result, ax=None, title=None):
    plt = _pyplot()
    p = result.permutation
    if not p or p.get("null_maxima") is None:
        raise ValueError("what: the result holds no permutation test: run permutation_test()")
    maxima = np.asarray(p["null_maxima"], dtype=float)
    maxima = maxima[np.isfinite(maxima)]
    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5))
    ax.hist(maxima, bins=30, color="#CCCCCC", edgecolor="white")
    label = f"observed {p['observed_maximum']:.4g} (global p {p['global_p']:.3g})"
    ax.axvline(p["observed_maximum"], color=COLOURS["failed cell"], linewidth=2, label=label)
    text = title or (f"null distribution of the largest studentised statistic, "
                     f"{p['permutations']} permutations")
    ax.set_title(text, fontsize=10)
    ax.set_xlabel("largest studentised statistic over the tested cells")
    ax.legend(frameon=False, fontsize=8)
    return {"title": text, "observed": p["observed_maximum"], "permutations": p["permutations"],
            "legend": [{"label": label, "type": "line", "colour": COLOURS["failed cell"]}],
            "axes": ax}


def plot_bandwidth(choice, ax=None, title=None):
    plt = _pyplot()
    e = np.asarray(choice.evaluations)
    at, score = e["at"], e["score"]
    order = np.argsort(at)
    at, score = at[order], score[order]
    scored = np.isfinite(score)
    if not scored.any():
        raise ValueError("choice: has no supported evaluation to draw")
    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5))
    flat = choice.flatness()
    ax.plot(at[scored], score[scored], marker=".", color="black", linewidth=1)
    ax.set_xscale("log")
    ax.axvspan(flat["lower"], flat["upper"], color="#999999", alpha=0.3,
               label="within 1% of the best score")
    legend = [{"label": "within 1% of the best score", "type": "swatch", "colour": "#999999"}]
    chosen = "optimum" == choice.flag
    if chosen:
        label = f"chosen {choice.value:.4g}"
        ax.axvline(choice.value, color=OUTLINES["p_fwer"]["color"], linestyle=(0, (4, 2)),
                   linewidth=2, label=label)
        legend.append({"label": label, "type": "line", "colour": OUTLINES["p_fwer"]["color"]})
    text = title or (f"{choice.criterion} score by bandwidth ({choice.leave_out} left out), "
                     + (f"chosen {choice.value:.4g}" if chosen else choice.flag))
    ax.set_title(text, fontsize=10)
    ax.set_xlabel("bandwidth")
    ax.set_ylabel(f"{choice.criterion} score")
    ax.legend(frameon=False, fontsize=8)
    return {"title": text, "flat_range": (flat["lower"], flat["upper"]), "legend": legend,
            "axes": ax}
