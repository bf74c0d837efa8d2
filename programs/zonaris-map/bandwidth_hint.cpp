/*
 * Builds the message shown when no bandwidth was given, from the extent of the samples and the
 * median distance to their nearest neighbours.
 */
#include "bandwidth_hint.hpp"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <vector>


namespace zmap {

namespace {

// Four significant digits: 1234.56 becomes 1235, and 123456 becomes 1.235e+05.
std::string rounded(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", v);
  return buffer;
}

}  // namespace

// Compares every pair, so the time grows with the square of the samples. Samples are not merged
// into sites: one that shares its position with another has distance 0, and the median is 0 once
// more than half do. Fewer than two samples give 0, as there is no neighbour to measure.
double median_nearest_neighbour(const Samples& s) {
  if (s.n_ind < 2) return 0.0;
  std::vector<double> nearest;
  for (int a = 0; a < s.n_ind; ++a) {
    double best = std::numeric_limits<double>::infinity();
    for (int b = 0; b < s.n_ind; ++b) {
      if (a == b) continue;
      best = std::min(best, std::hypot(s.x(a) - s.x(b), s.y(a) - s.y(b)));
    }
    nearest.push_back(best);
  }
  // The upper median: of four distances the third smallest.
  const auto mid = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
  std::nth_element(nearest.begin(), mid, nearest.end());
  return *mid;
}

// Needs at least one sample, because the ranges start from sample 0.
std::string bandwidth_hint(const Samples& s) {
  double x_lo = s.x(0), x_hi = x_lo, y_lo = s.y(0), y_hi = y_lo;
  for (int k = 1; k < s.n_ind; ++k) {
    x_lo = std::min(x_lo, s.x(k));
    x_hi = std::max(x_hi, s.x(k));
    y_lo = std::min(y_lo, s.y(k));
    y_hi = std::max(y_hi, s.y(k));
  }
  return "--bandwidth is required: the standard deviation of the Gaussian kernel, in the units "
         "of the coordinates (with --distances, the scale of the exponential kernel, in the units "
         "of the distances). The " + std::to_string(s.n_ind) + " samples span x " + rounded(x_lo) +
         " to " + rounded(x_hi) + " (" + rounded(x_hi - x_lo) + ") and y " + rounded(y_lo) +
         " to " + rounded(y_hi) + " (" + rounded(y_hi - y_lo) +
         "); the median distance to the nearest neighbour is " +
         rounded(median_nearest_neighbour(s)) +
         ". A bandwidth of a few nearest-neighbour distances is a usual start.";
}

}  // namespace zmap
