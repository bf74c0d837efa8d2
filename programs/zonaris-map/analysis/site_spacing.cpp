/*
 * Sorts the samples by coordinates so that equal positions become neighbours, folds each run of
 * equals into one site with its count, and asks a k-d tree over the sites for the nearest other
 * one. The counts give the fewest, the most and the median per site, the tree the median distance.
 * Coordinates are compared exactly, so two samples that differ in the last bit are two sites.
 */
#include "analysis/site_spacing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include <nanoflann.hpp>

namespace zmap {

namespace {

// The distinct sites as nanoflann reads a point cloud.
struct SiteCloud {
  std::vector<double> x;
  std::vector<double> y;
  std::size_t kdtree_get_point_count() const { return x.size(); }
  double kdtree_get_pt(std::size_t k, std::size_t dim) const { return dim == 0 ? x[k] : y[k]; }
  // Returning false tells nanoflann to work out the bounding box from the points itself.
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

using SiteTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, SiteCloud>, SiteCloud,
                                        2, std::uint32_t>;

// Taken by value because nth_element reorders its input. With an even number of values the upper
// of the middle two is returned, never their mean: {1, 2, 3, 4} gives index 2, hence 3. The vector
// must not be empty.
template <class T>
T upper_median(std::vector<T> values) {
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

}  // namespace

SiteSpacing site_spacing(const double* coords, int n_ind) {
  const auto n = static_cast<std::size_t>(n_ind);
  const double* xs = coords;
  const double* ys = coords + n;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return xs[a] != xs[b] ? xs[a] < xs[b] : ys[a] < ys[b];
  });
  SiteCloud cloud;
  std::vector<int> per_site;
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t k = order[r];
    // The sort put equal positions side by side, so comparing with the last site is enough to find
    // a duplicate.
    if (r > 0 && xs[k] == cloud.x.back() && ys[k] == cloud.y.back()) {
      ++per_site.back();
      continue;
    }
    cloud.x.push_back(xs[k]);
    cloud.y.push_back(ys[k]);
    per_site.push_back(1);
  }
  SiteSpacing s;
  s.individuals = n_ind;
  s.sites = static_cast<int>(per_site.size());
  s.fewest_per_site = *std::min_element(per_site.begin(), per_site.end());
  s.most_per_site = *std::max_element(per_site.begin(), per_site.end());
  s.median_per_site = upper_median(per_site);
  // A lone site has no second neighbour for the search below to return, so the function leaves
  // before building the tree.
  if (s.sites < 2) {
    s.median_nearest_site = std::numeric_limits<double>::quiet_NaN();
    return s;
  }
  // The tree refers to the cloud instead of copying it, so the cloud must stay unchanged while the
  // tree is searched.
  const SiteTree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  std::vector<double> nearest(cloud.x.size());
  for (std::size_t k = 0; k < cloud.x.size(); ++k) {
    // The site itself comes first, at distance 0; the next is the nearest other.
    const double query[2] = {cloud.x[k], cloud.y[k]};
    std::uint32_t index[2];
    double squared[2];
    tree.knnSearch(query, 2, index, squared);
    // The metric yields squared distances, hence the root. The index is checked because the
    // squared distance of two very close sites can underflow to 0 and tie with the site itself.
    nearest[k] = std::sqrt(index[0] == k ? squared[1] : squared[0]);
  }
  s.median_nearest_site = upper_median(nearest);
  return s;
}

}  // namespace zmap
