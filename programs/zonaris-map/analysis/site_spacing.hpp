// How far apart the samples lie, for the bandwidth hint: the distinct sites
// (individuals at identical coordinates form one), how many individuals each
// holds, and the median distance from a site to the nearest other site, found
// with a k-d tree in O(n log n).
#pragma once

namespace zmap {

struct SiteSpacing {
  int individuals = 0;
  int sites = 0;
  int fewest_per_site = 0;
  int median_per_site = 0;
  int most_per_site = 0;
  // Median over the sites of the distance to the nearest other site; NaN
  // when there is only one site.
  double median_nearest_site = 0.0;
};

// coords: 2 * n_ind doubles, all x then all y; n_ind >= 1.
SiteSpacing site_spacing(const double* coords, int n_ind);

}  // namespace zmap
