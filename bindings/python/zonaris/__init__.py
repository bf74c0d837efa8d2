"""zonaris for Python: boundary surfaces (wombling) of georeferenced samples.

    import pandas as pd, zonaris
    df = pd.read_csv("examples/codominant.csv", index_col="id")
    s = zonaris.wombling(df, kind="codominant", bandwidth=10)
    print(s.summary()); s.to_dataframe(); s.to_xarray()

High level: wombling(), choose_bandwidth(), permutation_test() and the
boundary objects it finds, boundaries(), with the
grid and mask helpers make_grid(), hull_mask(), near_mask(), convex_hull().
They read tables by the rules of the command-line program zonaris-map and give
its results bit for bit.

Low level: all 22 entry points of the core library under their C names (the
building blocks in zonaris.blocks, the ten grid drivers in zonaris.drivers).
Argument problems raise ValueError naming the argument before anything
reaches a library.

The compiled libraries (zonaris.so, zonaris_analysis.so) are those installed
with this package (built from the repository's sources by pip), unless
ZONARIS_LIBRARY / ZONARIS_ANALYSIS_LIBRARY name others or the package is used
from a source tree with a build/ or out/build/ folder (see zonaris._library).
"""

from ._analysis import Cancelled
from ._library import (ENTRY_POINTS, default_analysis_path, default_path, load,
                       load_analysis)
from .analyses import wombling
from .bandwidth import BandwidthChoice, choose_bandwidth
from .permutation import permutation_test
from .boundaries import boundaries
from .blocks import (calc_W, calc_W_rg, calc_X, calc_X_ps, direction, inverse, produit,
                     produit_diag_transp, produit_restr, systemic_aflp, systemic_codo,
                     systemic_quantit)
from .drivers import (OUTSIDE_MASK, STATUS, DominantSurfaces, Surface, systemic_allelic_codom,
                      systemic_allelic_codom_rg, systemic_allelic_dom, systemic_allelic_dom_rg,
                      systemic_allelic_quantit, wombling_aflp, wombling_aflp_rg, wombling_codo,
                      wombling_codo_rg, wombling_quantit)
from .grid import convex_hull, hull_mask, make_grid, make_mask, near_mask
from .result import Layer, Wombling
from .samples import Samples, from_arrays, from_bed, from_genotype_matrix, from_table


def _version():
    try:
        from importlib.metadata import PackageNotFoundError, version
        try:
            return version("zonaris")
        except PackageNotFoundError:
            pass
    except ImportError:
        pass
    from ._analysis import version as library_version
    return library_version()


__version__ = _version()

__all__ = list(ENTRY_POINTS) + [
    "wombling", "choose_bandwidth", "permutation_test", "BandwidthChoice", "make_grid", "hull_mask", "near_mask", "make_mask", "convex_hull",
    "Samples", "from_table", "from_arrays", "from_bed", "from_genotype_matrix", "Wombling", "Layer", "Cancelled",
    "OUTSIDE_MASK", "STATUS", "Surface", "DominantSurfaces", "load", "load_analysis",
    "default_path", "default_analysis_path", "__version__"]
