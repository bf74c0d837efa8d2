"""zonaris for Python: wombling surfaces through ctypes and numpy.

    import zonaris
    surface = zonaris.wombling_quantit(coords, data, grid_x, grid_y, bandwidth=2.0)

The shared library is loaded on first use from ZONARIS_LIBRARY, else from
build/src/zonaris.so of the source tree; zonaris.load(path) picks another
file. All 22 entry points are exposed under their C names: the building blocks
in zonaris.blocks, the grid drivers in zonaris.drivers, both re-exported here.
Argument problems raise ValueError naming the argument before anything
reaches the library.
"""

from ._library import ENTRY_POINTS, default_analysis_path, default_path, load, load_analysis
from .blocks import (calc_W, calc_W_rg, calc_X, calc_X_ps, direction, inverse, produit,
                     produit_diag_transp, produit_restr, systemic_aflp, systemic_codo,
                     systemic_quantit)
from .drivers import (OUTSIDE_MASK, STATUS, DominantSurfaces, Surface, systemic_allelic_codom,
                      systemic_allelic_codom_rg, systemic_allelic_dom, systemic_allelic_dom_rg,
                      systemic_allelic_quantit, wombling_aflp, wombling_aflp_rg, wombling_codo,
                      wombling_codo_rg, wombling_quantit)

__all__ = list(ENTRY_POINTS) + ["OUTSIDE_MASK", "STATUS", "Surface", "DominantSurfaces", "load",
                                "load_analysis", "default_path", "default_analysis_path"]
