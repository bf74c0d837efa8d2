// What every GDAL writer and reader of zonaris-map shares: drivers
// registered once, GDAL's messages kept for our own errors rather than
// printed, and the spatial reference of a Crs. The writers' files in GDAL's
// memory file system are output/gdal_memory_files.hpp.
#pragma once

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <memory>
#include <string>
#include <vector>

#include "geo/crs.hpp"

namespace zmap {

// Registers GDAL's drivers (once per process) and fixes the settings that
// would make a file differ from run to run: GeoPackage timestamps take a
// fixed date instead of the clock.
void start_gdal();

// GDAL's last error message, or `fallback` when it gave none.
std::string gdal_message(const std::string& fallback);

// Silences GDAL's error printing for the scope; messages stay readable
// through gdal_message().
class GdalQuiet {
 public:
  GdalQuiet();
  ~GdalQuiet();
  GdalQuiet(const GdalQuiet&) = delete;
  GdalQuiet& operator=(const GdalQuiet&) = delete;
};

// A GDAL dataset, closed (and so flushed) by GDALClose.
struct GdalCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using GdalDataset = std::unique_ptr<GDALDataset, GdalCloser>;

// The spatial reference of `crs`, x first and y second as in the samples.
std::unique_ptr<OGRSpatialReference> spatial_reference(const Crs& crs);

// An edge that is straight in one CRS is a curve in another: cuts the
// edges of `g` into pieces no longer than `longest` (0: 1/1000 of its
// extent), so that they follow the curve once reprojected.
void densify_for_reprojection(OGRGeometry& g, double longest = 0.0);

}  // namespace zmap
