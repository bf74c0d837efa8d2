// Distances between sites: the search range of a fixed bandwidth and the
// bandwidths of the adaptive kernel.
//
// The k-th nearest site is found exactly by a selection over all sites, O(sites)
// per point. A point's local fit already costs O(individuals), so a spatial
// index would not change the order of the work, and this way ties and
// duplicates need no care.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/bandwidth/bandwidth.hpp"

namespace zonaris::analysis::bandwidth {

namespace {

double squared_distance(double dx, double dy) noexcept { return dx * dx + dy * dy; }

// The k-th smallest of `squares` (k >= 1), as a distance; +inf when there are
// fewer than k.
double kth_distance(std::vector<double>& squares, int k) {
  const std::size_t rank = static_cast<std::size_t>(k);
  if (rank == 0 || rank > squares.size()) return std::numeric_limits<double>::infinity();
  std::nth_element(squares.begin(), squares.begin() + static_cast<std::ptrdiff_t>(rank - 1),
                   squares.end());
  return std::sqrt(squares[rank - 1]);
}

}  // namespace

double neighbour_distance(const Sites& sites, int k, double x0, double y0,
                          std::vector<double>& scratch) {
  scratch.clear();
  for (Index t = 0; t < sites.count(); ++t) {
    scratch.push_back(squared_distance(at(sites.x, t) - x0, at(sites.y, t) - y0));
  }
  return kth_distance(scratch, k);
}

void bandwidth_range(const Sites& sites, double& lower, double& upper) {
  const Index n = sites.count();
  double nearest = std::numeric_limits<double>::infinity();
  double x_min = nearest, y_min = nearest;
  double x_max = -nearest, y_max = -nearest;
  for (Index s = 0; s < n; ++s) {
    x_min = std::min(x_min, at(sites.x, s));
    x_max = std::max(x_max, at(sites.x, s));
    y_min = std::min(y_min, at(sites.y, s));
    y_max = std::max(y_max, at(sites.y, s));
    for (Index t = s + 1; t < n; ++t) {
      nearest = std::min(nearest, squared_distance(at(sites.x, t) - at(sites.x, s),
                                                   at(sites.y, t) - at(sites.y, s)));
    }
  }
  lower = 0.5 * std::sqrt(nearest);
  upper = std::sqrt(squared_distance(x_max - x_min, y_max - y_min));
}

}  // namespace zonaris::analysis::bandwidth
