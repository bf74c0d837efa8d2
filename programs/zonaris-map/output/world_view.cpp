/*
 * Draws a grid on a world projection by working backwards: it finds where the grid's cell centres
 * land, lays a regular display grid over those bounds, then carries each display cell back to the
 * grid to pick the cell it shows. Longitudes and latitudes are the hub, since samples arrive in
 * them and meridians and parallels are laid out in them before projection. Points that cannot be
 * projected cut a line, leave a display cell at -1 or stay out of the bounds.
 */
#include "output/world_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zmap {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

// The Equal Earth projection of WGS 84 on Greenwich.
constexpr const char* equal_earth = "EPSG:8857";

// A round step that gives about three to six lines over `range` degrees.
double graticule_step(double range) {
  // A range of 35 makes 35, 17.5, 7 and then 3.5 steps, so 10 is chosen. Above 180 degrees no step
  // passes and 30 is used anyway, 12 steps for a full circle.
  for (const double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0}) {
    if (range / step <= 6.0) return step;
  }
  return 30.0;
}

std::string degrees_label(double v, char positive, char negative) {
  char text[32];
  const double a = std::fabs(v);
  if (a == 0.0) return "0°";
  std::snprintf(text, sizeof text, "%g°%c", a, v > 0.0 ? positive : negative);
  return text;
}

// Projects a line of longitudes and latitudes, cutting it where a point
// cannot be projected.
void add_line(const PointTransform& to, const std::string& label,
              const std::vector<std::pair<double, double>>& lonlat,
              std::vector<GraticuleLine>& lines) {
  GraticuleLine piece{label, {}};
  for (const auto& [lon, lat] : lonlat) {
    const auto p = to(lon, lat);
    if (std::isfinite(p.first) && std::isfinite(p.second)) {
      piece.points.push_back(p);
      continue;
    }
    // A single point makes no line, so a piece needs two. Clearing only the points keeps the label
    // for the next piece.
    if (piece.points.size() > 1) lines.push_back(piece);
    piece.points.clear();
  }
  if (piece.points.size() > 1) lines.push_back(std::move(piece));
}

struct LonLatRange {
  double lon_lo, lon_hi, lat_lo, lat_hi;
};

LonLatRange range_of(const std::vector<double>& lonlat, int n) {
  const auto count = static_cast<std::size_t>(n);
  // The bounds start inverted, so the first sample sets both ends; with n of 0 they stay inverted
  // and graticule() draws nothing. A NaN is passed over, because std::min and std::max then keep
  // their first argument.
  LonLatRange r{180.0, -180.0, 90.0, -90.0};
  for (std::size_t k = 0; k < count; ++k) {
    r.lon_lo = std::min(r.lon_lo, lonlat[k]);
    r.lon_hi = std::max(r.lon_hi, lonlat[k]);
    r.lat_lo = std::min(r.lat_lo, lonlat[k + count]);
    r.lat_hi = std::max(r.lat_hi, lonlat[k + count]);
  }
  return r;
}

}  // namespace

std::vector<GraticuleLine> graticule(const Crs& crs, const std::vector<double>& lonlat, int n) {
  const PointTransform to("EPSG:4326", crs.definition);
  const LonLatRange r = range_of(lonlat, n);
  const double lon_step = graticule_step(r.lon_hi - r.lon_lo);
  const double lat_step = graticule_step(r.lat_hi - r.lat_lo);
  // One step beyond the samples on every side, so that lines cross the map.
  const double lon_lo = std::max(-180.0, (std::floor(r.lon_lo / lon_step) - 1.0) * lon_step);
  // Every step graticule_step() returns divides 90 and 180, so clamped ends are still multiples of
  // the step. Samples from 12 to 47 degrees east have a step of 10 and lines from 0 to 60.
  const double lon_hi = std::min(180.0, (std::ceil(r.lon_hi / lon_step) + 1.0) * lon_step);
  const double lat_lo = std::max(-90.0, (std::floor(r.lat_lo / lat_step) - 1.0) * lat_step);
  const double lat_hi = std::min(90.0, (std::ceil(r.lat_hi / lat_step) + 1.0) * lat_step);
  std::vector<GraticuleLine> lines;
  const int pieces = 90;  // points along each line
  for (double lon = lon_lo; lon <= lon_hi + 1e-9; lon += lon_step) {
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k <= pieces; ++k)
      points.emplace_back(lon, lat_lo + (lat_hi - lat_lo) * k / pieces);
    add_line(to, degrees_label(lon, 'E', 'W'), points, lines);
  }
  for (double lat = lat_lo; lat <= lat_hi + 1e-9; lat += lat_step) {
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k <= pieces; ++k)
      points.emplace_back(lon_lo + (lon_hi - lon_lo) * k / pieces, lat);
    add_line(to, degrees_label(lat, 'N', 'S'), points, lines);
  }
  return lines;
}

WorldPicture world_picture(const Crs& analysis, const Grid& grid,
                           const std::vector<double>& sample_lonlat, int n, int columns) {
  WorldPicture w;
  const PointTransform to_lonlat(analysis.definition, "EPSG:4326");
  const PointTransform to_world("EPSG:4326", equal_earth);
  const PointTransform back(equal_earth, analysis.definition);
  // The grid's place on the world map: the bounds of its cells' centres.
  double x_lo = 1e300, x_hi = -1e300, y_lo = 1e300, y_hi = -1e300;
  for (const double gx : grid.x) {
    for (const double gy : grid.y) {
      const auto ll = to_lonlat(gx, gy);
      const auto p = to_world(ll.first, ll.second);
      if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
      x_lo = std::min(x_lo, p.first);
      x_hi = std::max(x_hi, p.first);
      y_lo = std::min(y_lo, p.second);
      y_hi = std::max(y_hi, p.second);
    }
  }
  // The bounds are still inverted when no centre could be projected, and without width or height
  // there is no step. The picture then comes back without display cells, samples or graticule.
  if (!(x_hi > x_lo) || !(y_hi > y_lo)) return w;
  // The first and last columns stand on the bounds. A width of 1000 in 101 columns gives a step of
  // 10, and a height of 255 then gives 27 rows, the last at 260, so that y_hi is covered.
  const double step = (x_hi - x_lo) / std::max(1, columns - 1);
  const int rows = std::max(1, static_cast<int>(std::ceil((y_hi - y_lo) / step)) + 1);
  for (int i = 0; i < columns; ++i) w.display.x.push_back(x_lo + step * i);
  for (int j = 0; j < rows; ++j) w.display.y.push_back(y_lo + step * j);
  // Each display cell shows the grid cell nearest to its centre, when that
  // lies within half a step of the grid.
  const double gx0 = grid.x.front(), gy0 = grid.y.front();
  // The spacing keeps its sign, so on a descending axis the indices computed below still count up
  // from 0.
  const double sx = grid.x.size() > 1 ? grid.x[1] - grid.x[0] : 1.0;
  const double sy = grid.y.size() > 1 ? grid.y[1] - grid.y[0] : sx;
  w.source.assign(w.display.cells(), -1);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const auto p =
          back(w.display.x[static_cast<std::size_t>(i)], w.display.y[static_cast<std::size_t>(j)]);
      if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
      const double fi = std::round((p.first - gx0) / sx), fj = std::round((p.second - gy0) / sy);
      // Tested as doubles, since converting one that does not fit an int is undefined. With gx0 =
      // 1000 and sx = 100, 1260 rounds to column 3, 960 to column 0, and 940 to -1, which is
      // outside.
      if (fi < 0.0 || fj < 0.0 || fi >= grid.n_x() || fj >= grid.n_y()) continue;
      w.source[w.display.index(i, j)] =
          static_cast<long long>(grid.index(static_cast<int>(fi), static_cast<int>(fj)));
    }
  }
  const auto count = static_cast<std::size_t>(n);
  w.sample_coords.assign(2 * count, std::nan(""));
  for (std::size_t k = 0; k < count; ++k) {
    const auto p = to_world(sample_lonlat[k], sample_lonlat[k + count]);
    w.sample_coords[k] = p.first;
    w.sample_coords[k + count] = p.second;
  }
  w.graticule = graticule(declared_crs(equal_earth), sample_lonlat, n);
  return w;
}

}  // namespace zmap
