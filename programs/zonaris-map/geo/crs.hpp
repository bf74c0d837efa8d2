// Coordinate reference systems through PROJ: the projected CRS a user
// declares, and the local metric projection that longitudes and latitudes
// are taken to.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zmap {

// A projected CRS, as the outputs name and carry it.
struct Crs {
  std::string name;        // "WGS 84 / UTM zone 33N"
  std::string definition;  // WKT2, which PROJ and GDAL read back to the same CRS
  std::string unit;        // of the map axes: "metre", "US survey foot", ...
  double metres_per_unit = 1.0;
};

// The projected CRS that `text` names: EPSG:NNNN, a PROJ string or WKT. A
// usage error names a text PROJ cannot read, and refuses a geographic CRS
// with a hint to --lonlat.
Crs declared_crs(const std::string& text);

// How longitudes and latitudes were taken to metres.
struct LocalProjection {
  Crs crs;
  std::string method;                         // "utm" or "azimuthal equidistant"
  double centre_lon = 0.0, centre_lat = 0.0;  // the samples' centroid, degrees
};

// The samples' centroid (of their unit vectors on the sphere, so that a set
// across the antimeridian centres there) and its projection: the UTM zone of
// the centroid (regular zones, north or south by the centroid) when every
// sample lies within 6 degrees of longitude of that zone's central meridian
// and between 80S and 84N, otherwise an azimuthal equidistant projection
// centred on the centroid. `lonlat` holds n longitudes then n latitudes, in
// degrees and already checked to lie within +-180 and +-90; a usage error
// when the samples surround the globe and have no centroid.
LocalProjection choose_local_projection(const std::vector<double>& lonlat, int n);

// Projects n longitudes then n latitudes, in place, from WGS 84 to `crs`.
void project_from_wgs84(const Crs& crs, std::vector<double>& coords, int n);

// Points from one CRS to another (each given as PROJ reads it: EPSG:NNNN,
// PROJ strings, WKT), longitude first for geographic ones; a point PROJ
// cannot transform comes out as NaN.
class PointTransform {
 public:
  PointTransform(const std::string& from, const std::string& to);
  ~PointTransform();
  PointTransform(const PointTransform&) = delete;
  PointTransform& operator=(const PointTransform&) = delete;
  std::pair<double, double> operator()(double x, double y) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zmap
