// The adaptive kernel's surfaces: each cell holds the bits of the core's
// driver run at that cell alone with the cell's own bandwidth, the distance
// to its k-th nearest distinct site.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/scene.hpp"
#include "support/bits.hpp"
#include "zonaris.h"
#include "zonaris_analysis.h"

namespace {

using zonaris::test::MapCall;
using zonaris::test::Scene;

// The k-th smallest distance from (x0, y0) to the distinct positions of the
// sample, by sorting them all.
double kth_site(const Scene& s, double x0, double y0, int k) {
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  std::vector<std::pair<double, double>> sites;
  for (std::size_t i = 0; i < n; ++i) sites.emplace_back(s.coords[i], s.coords[i + n]);
  std::sort(sites.begin(), sites.end());
  sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
  std::vector<double> d;
  for (const auto& p : sites) {
    const double dx = p.first - x0, dy = p.second - y0;
    d.push_back(std::sqrt(dx * dx + dy * dy));
  }
  std::sort(d.begin(), d.end());
  return d[static_cast<std::size_t>(k - 1)];
}

TEST(AdaptiveMap, EachCellIsTheDriverAtItsOwnBandwidth) {
  int checked = 0;
  for (unsigned seed = 1; seed < 40; ++seed) {
    Scene s = zonaris::test::random_sample(seed);
    if (s.n_ind < 6) continue;
    // -1.0 is missing to both; NaN only to the library.
    for (double& v : s.traits) {
      if (std::isnan(v)) v = -1.0;
    }
    SCOPED_TRACE(seed);
    MapCall call = zonaris::test::traits_call(s);
    call.options.neighbours = 4;
    zna_support_thresholds none;
    zna_support_thresholds_defaults(&none);
    none.min_sites_eff = 0.0;
    none.min_rcond = 0.0;
    call.options.support = &none;
    ASSERT_EQ(call.run(), ZNA_OK);
    for (int i = 0; i < s.n_x; ++i) {
      for (int j = 0; j < s.n_y; ++j) {
        const std::size_t c = static_cast<std::size_t>(i + s.n_x * j);
        if (call.status[c] != ZNA_CELL_VALUE) continue;
        double h = kth_site(s, s.grid_x[static_cast<std::size_t>(i)],
                            s.grid_y[static_cast<std::size_t>(j)], call.options.neighbours);
        double magnitude = 0.0, angle = 0.0, one = 1.0;
        int n_ind = s.n_ind, n_var = s.n_var, cells = 1;
        wombling_quantit(s.traits.data(), s.coords.data(), &n_ind, &n_var,
                         &s.grid_x[static_cast<std::size_t>(i)], &cells,
                         &s.grid_y[static_cast<std::size_t>(j)], &cells, &one, &h, &magnitude,
                         &angle);
        EXPECT_TRUE(zonaris::test::same_bits(call.m[c], magnitude));
        EXPECT_TRUE(zonaris::test::same_bits(call.a[c], angle));
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 50);
}

TEST(AdaptiveMap, RefusesMoreNeighboursThanSites) {
  const Scene s = zonaris::test::random_sample(3);
  MapCall call = zonaris::test::traits_call(s);
  call.options.neighbours = s.n_ind + 1;
  zna_error error;
  EXPECT_EQ(call.run(nullptr, &error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "neighbours");
}

}  // namespace
