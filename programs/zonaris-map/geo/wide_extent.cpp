/*
 * Measures how widely samples lie on the globe: their arc of longitude, their largest angle from a
 * centre and the projection stretch at that angle. wide_extent fills the three figures, and
 * spans_the_world judges the first two against fixed limits.
 */
#include "geo/wide_extent.hpp"

#include <algorithm>
#include <cmath>

namespace zmap {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

// The smallest arc of longitude holding every sample, in degrees: 360 less
// the widest gap between neighbouring longitudes around the circle.
double longitude_span(std::vector<double> lon) {
  if (lon.size() < 2) return 0.0;
  std::sort(lon.begin(), lon.end());
  // The gap across the 360-degree seam. Longitudes 170 and -170 leave 20 here and 340 between
  // neighbours, so the span is 20.
  double gap = lon.front() + 360.0 - lon.back();
  for (std::size_t k = 1; k < lon.size(); ++k) gap = std::max(gap, lon[k] - lon[k - 1]);
  return 360.0 - gap;
}

}  // namespace

WideExtent wide_extent(const std::vector<double>& lonlat, int n, double centre_lon,
                       double centre_lat) {
  const auto count = static_cast<std::size_t>(n);
  WideExtent e;
  e.longitude_span = longitude_span({lonlat.begin(), lonlat.begin() + n});
  const double slat = std::sin(centre_lat * degree), clat = std::cos(centre_lat * degree);
  double farthest = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const double lat = lonlat[k + count] * degree;
    const double cos_c =
        slat * std::sin(lat) + clat * std::cos(lat) * std::cos((lonlat[k] - centre_lon) * degree);
    // Rounding can push the cosine just past 1, where acos would return NaN; hence the clamp.
    farthest = std::max(farthest, std::acos(std::clamp(cos_c, -1.0, 1.0)));
  }
  e.farthest = farthest / degree;
  // At the centre c / sin c is 0 / 0, so tiny angles take the limit 1. At 90 degrees the stretch
  // is about 1.571.
  e.stretch = farthest > 1e-9 ? farthest / std::sin(farthest) : 1.0;
  return e;
}

bool spans_the_world(const WideExtent& e) { return e.farthest > 90.0 || e.longitude_span > 60.0; }

}  // namespace zmap
