"""The boundary objects of a permutation test as a table with their outlines."""

from collections import defaultdict

import numpy as np

from .result import Wombling

_COLUMNS = [("id", "id"), ("cells", "cells"), ("cells_p_fwer", "cells_fwer"),
            ("cells_q", "cells_q"), ("area", "area"), ("diameter", "diameter"),
            ("mass", "mass"), ("p", "p"), ("mean_magnitude", "mean_magnitude"),
            ("max_magnitude", "max_magnitude"), ("mean_z", "mean_z"), ("max_z", "max_z"),
            ("direction", "direction"), ("x", "centre_x"), ("y", "centre_y")]


def boundaries(result: Wombling):
    """One row per boundary object of a permutation_test() result, the
    largest first: the columns of zonaris-map's S_boundaries.csv (id, cells,
    cells_p_fwer and cells_q below alpha 0.05, area, diameter, mass, p, the
    mean and largest magnitude and z, direction in degrees from east, the
    centre x, y, and the five loci or traits with the largest shares of its
    systemic sum, variable_1, share_1 ... variable_5, share_5; not the crest
    lines' length, which only zonaris-map traces)
    and `geometry`, the object's cells outlined as WKT (a MULTIPOLYGON whose
    parts touch at most at a corner, cell edges half way between positions)."""
    import pandas as pd
    if not isinstance(result, Wombling) or not result.permutation:
        raise ValueError("result: expected the result of permutation_test()")
    found = result.permutation["boundaries"]
    rows = []
    for o in found["objects"]:
        row = {column: o[field] for column, field in _COLUMNS}
        # The leading loci or traits by name, as the command line's table.
        for r, (v, share) in enumerate(zip(o["top_variables"], o["top_shares"]), start=1):
            row[f"variable_{r}"] = found["variables"][v] if v >= 0 else None
            row[f"share_{r}"] = share if v >= 0 else np.nan
        rows.append(row)
    leading = [name for r in range(1, 6) for name in (f"variable_{r}", f"share_{r}")]
    frame = pd.DataFrame(rows, columns=[c for c, _ in _COLUMNS] + leading)
    xs, ys = _cell_edges(result.grid_x), _cell_edges(result.grid_y)
    of = found["object_of_cell"]
    frame["geometry"] = [_outline_wkt(of == k, xs, ys) for k in frame["id"]]
    return frame


def summary_lines(found, permutations, listed=10):
    """The objects as the command line's summary gives them (without the crest
    line, which only zonaris-map traces)."""
    objects = found["objects"]
    lines = [f"  boundary objects (touching cells with z >= {found['cluster_z']:g}): "
             f"{len(objects)}, {found['singletons']} of a single cell"]
    for o in objects[:listed]:
        floor = o["p"] <= 1.0 / (permutations + 1.0)
        lines.append(f"    {o['id']}: {o['cells']} cells, largest z {o['max_z']:.4g}, "
                     f"p {'<= ' if floor else ''}{o['p']:.4g}")
    if len(objects) > listed:
        lines.append(f"    and {len(objects) - listed} smaller (zonaris.boundaries())")
    return lines


def _cell_edges(positions):
    """Corner positions 0..n of the cells along an axis: half way between
    neighbours, as far out as in at the ends (the library's cell widths)."""
    p = np.asarray(positions, dtype=float)
    if p.shape[0] == 1:
        return np.array([p[0] - 0.5, p[0] + 0.5])
    middle = (p[:-1] + p[1:]) / 2.0
    return np.concatenate([[p[0] - (middle[0] - p[0])], middle,
                           [p[-1] + (p[-1] - middle[-1])]])


def _outline_wkt(inside, xs, ys):
    """The cells where `inside` ([i, j]) holds as a WKT MULTIPOLYGON."""
    n_x, n_y = inside.shape

    def cell(i, j):
        return 0 <= i < n_x and 0 <= j < n_y and bool(inside[i, j])

    # Directed edges between corner (a, b) of the lattice with the cells on
    # their left, so that outer rings turn one way and holes the other.
    outgoing = defaultdict(list)
    for i, j in zip(*np.nonzero(inside)):
        i, j = int(i), int(j)
        if not cell(i, j - 1):
            outgoing[(i, j)].append((i + 1, j))
        if not cell(i + 1, j):
            outgoing[(i + 1, j)].append((i + 1, j + 1))
        if not cell(i, j + 1):
            outgoing[(i + 1, j + 1)].append((i, j + 1))
        if not cell(i - 1, j):
            outgoing[(i, j + 1)].append((i, j))
    rings = []
    while outgoing:
        start = min(outgoing)
        ring, here, heading = [start], start, None
        while True:
            ends = outgoing[here]
            # Where two groups touch at a corner, the leftmost turn keeps
            # each one's outline to itself.
            end = min(ends, key=lambda e: _turn(heading, (e[0] - here[0], e[1] - here[1])))
            ends.remove(end)
            if not ends:
                del outgoing[here]
            heading = (end[0] - here[0], end[1] - here[1])
            here = end
            if here == start:
                break
            ring.append(here)
        rings.append(ring)
    outers = [r for r in rings if _area(r) > 0]
    holes = [r for r in rings if _area(r) < 0]
    polygons = [[r] for r in outers]
    for hole in holes:
        # The smallest outer ring around the hole holds it.
        around = [k for k, r in enumerate(outers) if _contains(r, hole[0])]
        polygons[min(around, key=lambda k: _area(outers[k]))].append(hole)

    def ring_text(ring):
        points = ring + ring[:1]
        return "(" + ", ".join(f"{xs[a]!r} {ys[b]!r}" for a, b in points) + ")"

    return "MULTIPOLYGON (" + ", ".join(
        "(" + ", ".join(ring_text(r) for r in p) + ")" for p in polygons) + ")"


def _turn(heading, step):
    """0 for a left turn, 1 straight on, 2 right (also with no heading yet)."""
    if heading is None:
        return 0
    cross = heading[0] * step[1] - heading[1] * step[0]
    return 0 if cross > 0 else 1 if cross == 0 else 2


def _area(ring):
    """Twice the signed lattice area of a ring: positive when it turns left."""
    return sum(a0 * b1 - a1 * b0 for (a0, b0), (a1, b1) in zip(ring, ring[1:] + ring[:1]))


def _contains(ring, point):
    """Whether a lattice point of a hole lies inside a ring (crossings of a
    ray to +x, half a unit above the point so that it meets no vertex)."""
    x, y = point[0], point[1] + 0.5
    inside = False
    for (a0, b0), (a1, b1) in zip(ring, ring[1:] + ring[:1]):
        if (b0 > y) != (b1 > y) and x < a0 + (y - b0) * (a1 - a0) / (b1 - b0):
            inside = not inside
    return inside
