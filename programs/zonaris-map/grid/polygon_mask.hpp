// A study area from a GIS polygon layer (a GeoPackage, a shapefile or
// GeoJSON, read through GDAL): the cells whose positions lie inside a
// polygon.
#pragma once

#include <string>
#include <vector>

#include "geo/crs.hpp"
#include "grid/grid.hpp"

namespace zmap {

// True when a --mask choice names a polygon layer file: .gpkg, .shp or
// .geojson (whose coordinates are WGS 84 longitudes and latitudes).
bool is_polygon_layer_file(const std::string& choice);

// One value per cell, 1.0 inside a polygon (or on its edge) and 0.0 outside,
// from every polygon and multipolygon feature of every layer of `path`. The
// polygons are in the data's CRS: when both the layer and the data declare
// one and they differ, the polygons are reprojected into it; with
// `planar_declared` (--crs none) a layer with a geographic or projected CRS
// is refused. An unreadable file, a feature that is not a polygon or has a
// vertex that is not finite (before or after reprojection), or a layer
// without any polygon is an input error naming it; a polygon that is not
// valid (a bow-tie) is repaired through GEOS, where GDAL has it, with a note
// on stderr; a mask that admits no cell is a grid error.
std::vector<double> polygon_mask(const std::string& path, const Grid& grid, const Crs* data_crs,
                                 bool planar_declared = false);

}  // namespace zmap
