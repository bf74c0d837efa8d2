// What the samples' coordinates are: planar in units of their own, in a
// declared projected CRS, or longitudes and latitudes projected here to a
// local metric CRS. Applied to the samples once, after whichever reader read
// them, so that the grid, the bandwidth, the masks and the outputs all work
// in the same map units.
#pragma once

#include <optional>
#include <string>

#include "geo/crs.hpp"
#include "geo/wide_extent.hpp"
#include "input/samples.hpp"

namespace zmap {

struct CoordinateOptions {
  std::string crs;                   // --crs: EPSG:NNNN, a PROJ string or WKT; "none": planar
  bool lonlat = false;               // --lonlat: x is longitude, y latitude, in degrees
  std::optional<std::string> units;  // --units m|km: the length slopes are given per
};

// The map the samples now lie in.
struct Georeference {
  std::optional<Crs> crs;  // none for planar coordinates
  std::string method;      // "planar", "declared", "utm" or "azimuthal equidistant"
  std::string map_unit;    // symbol of the map axes' unit, "m"; empty for planar
  // Slopes are per this length (empty for planar coordinates) and are the
  // library's slopes, per map unit, times slope_factor.
  std::string slope_unit;
  double slope_factor = 1.0;
  // With --lonlat: the samples' longitudes then latitudes as given, for the
  // pictures' graticule, and how widely they spread around the centre of
  // the local projection (none for a declared CRS).
  std::vector<double> lonlat;
  std::optional<WideExtent> spread;
};

// Whether the pictures are drawn on a world projection: samples of
// longitudes and latitudes, taken to an azimuthal equidistant projection,
// that span more than a hemisphere or 60 degrees of longitude.
bool world_picture_wanted(const Georeference& g);

// Checks the coordinates against the options and projects longitudes and
// latitudes in place. With --lonlat a latitude outside +-90 (or a longitude
// outside +-180) is a usage error that names the likely swap of the columns;
// without any CRS a warning on stderr says when every coordinate could be a
// longitude and latitude. The axis names of `samples` become the projected
// axes with their unit, for the picture.
Georeference georeference(Samples& samples, const CoordinateOptions& options);

// The CRS of the outputs, or null for planar coordinates.
inline const Crs* output_crs(const Georeference& g) { return g.crs ? &*g.crs : nullptr; }

}  // namespace zmap
