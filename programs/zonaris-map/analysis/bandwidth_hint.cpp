#include "analysis/bandwidth_hint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace zmap {

namespace {

std::string rounded(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", v);
  return buffer;
}

}  // namespace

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
  const auto mid = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
  std::nth_element(nearest.begin(), mid, nearest.end());
  return *mid;
}

std::string bandwidth_hint(const Samples& s) {
  const auto [x_lo, x_hi, y_lo, y_hi] = extent(s);
  return "--bandwidth is required: the standard deviation of the Gaussian kernel, in the units "
         "of the coordinates (with --distances, the scale of the exponential kernel, in the units "
         "of the distances). The " +
         std::to_string(s.n_ind) + " samples span x " + rounded(x_lo) + " to " + rounded(x_hi) +
         " (" + rounded(x_hi - x_lo) + ") and y " + rounded(y_lo) + " to " + rounded(y_hi) + " (" +
         rounded(y_hi - y_lo) + "); the median distance to the nearest neighbour is " +
         rounded(median_nearest_neighbour(s)) +
         ". A bandwidth of a few nearest-neighbour distances is a usual start.";
}

}  // namespace zmap
