"""A Wombling result as an xarray.Dataset laid out as GIS tools read rasters:
dimensions (y, x), x ascending and y descending (north up, as rioxarray opens
a GeoTIFF), a CF grid mapping variable "spatial_ref" when the CRS is known,
and units on every variable."""

import re
import warnings

import numpy as np

from .drivers import STATUS

GRID_MAPPING = "spatial_ref"

# The quantities of a layer that are counts or probabilities, without units.
_DIMENSIONLESS = {
    "n_eff": "effective number of individuals",
    "sites_eff": "effective number of sites",
    "rcond": "reciprocal condition number of the local design",
    "p": "per-cell permutation p-value",
    "p_fwer": "family-wise error rate adjusted p-value (max-T)",
    "q": "Benjamini-Hochberg q-value",
    "z": "studentised statistic of the permutation test",
    "noise_scaled": "gradient magnitude over its noise scale",
}


def _crs_description(crs):
    """(CF grid-mapping attributes, unit name of the x axis) of a CRS string,
    or (None, None) when pyproj is missing (then only attrs["crs"] says it)."""
    try:
        import pyproj
    except ImportError:
        warnings.warn("to_xarray writes the CF grid mapping of the CRS with pyproj "
                      "(Debian: python3-pyproj); without it the CRS is kept in attrs['crs'] only",
                      stacklevel=3)
        return None, None
    parsed = pyproj.CRS.from_user_input(crs)
    cf = parsed.to_cf()
    wkt = parsed.to_wkt()
    # GDAL reads "spatial_ref"; CF readers read "crs_wkt".
    cf["crs_wkt"] = wkt
    cf["spatial_ref"] = wkt
    unit = parsed.axis_info[0].unit_name if parsed.axis_info else None
    return cf, unit


def _slope_unit(unit):
    return {"metre": "m-1", "kilometre": "km-1"}.get(unit, "1")


def to_xarray(result):
    import xarray as xr

    order_x = np.argsort(result.grid_x, kind="stable")
    order_y = np.argsort(result.grid_y, kind="stable")[::-1]

    def north_up(values):
        # Results are [i, j] over (grid_x, grid_y); GIS rasters are [row, column]
        # from the north-west corner.
        return np.asarray(values).T[np.ix_(order_y, order_x)]

    grid_mapping, unit = (None, None)
    if result.crs:
        grid_mapping, unit = _crs_description(result.crs)
    slope_unit = _slope_unit(unit)
    coordinate_unit = {"metre": "m", "kilometre": "km"}.get(unit, "1")
    per = f" per {unit}" if unit else " per coordinate unit"

    def variable(values, attrs):
        if grid_mapping is not None:
            attrs = {**attrs, "grid_mapping": GRID_MAPPING}
        return (("y", "x"), north_up(values), attrs)

    status_codes = sorted(STATUS)
    status_attrs = {
        "units": "1", "long_name": "status of the cell",
        "flag_values": np.array(status_codes, dtype=np.int32),
        "flag_meanings": " ".join(re.sub(r"\W+", "_", STATUS[s]).strip("_") for s in status_codes),
    }
    variables = {}
    for name, layer in result.layers.items():
        variables[f"{name}_magnitude"] = variable(layer.magnitude, {
            "units": slope_unit, "long_name": f"{name} gradient magnitude{per}"})
        variables[f"{name}_angle"] = variable(layer.angle, {
            "units": "radian", "long_name": f"{name} gradient direction"})
        variables[f"{name}_status"] = variable(layer.status, status_attrs)
        scaled = {} if layer.noise_scaled is None else {"noise_scaled": layer.noise_scaled}
        for quantity, values in {**layer.support, **layer.significance, **scaled}.items():
            variables[f"{name}_{quantity}"] = variable(values, {
                "units": "1", "long_name": _DIMENSIONLESS.get(quantity, quantity)})
    variables["mask"] = variable(result.mask, {"units": "1", "long_name": "cells mapped (1)"})
    if grid_mapping is not None:
        variables[GRID_MAPPING] = ((), np.int32(0), grid_mapping)

    axis = "projection_{}_coordinate" if grid_mapping is not None else None
    coords = {
        "x": ("x", np.asarray(result.grid_x)[order_x],
              {"units": coordinate_unit, "axis": "X",
               **({"standard_name": axis.format("x")} if axis else {})}),
        "y": ("y", np.asarray(result.grid_y)[order_y],
              {"units": coordinate_unit, "axis": "Y",
               **({"standard_name": axis.format("y")} if axis else {})}),
    }
    attrs = {"kind": result.kind, "bandwidth": result.bandwidth, "Conventions": "CF-1.8"}
    if result.crs:
        attrs["crs"] = result.crs
    return xr.Dataset(variables, coords=coords, attrs=attrs)
