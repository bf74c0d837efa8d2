// The bandwidth hint's spacing of the samples: distinct sites, individuals
// per site, and the k-d tree's nearest-site distances against an all-pairs scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/site_spacing.hpp"

namespace zmap {
namespace {

// coords as the program holds them: all x, then all y.
std::vector<double> coords_of(const std::vector<std::pair<double, double>>& points) {
  std::vector<double> c(2 * points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    // With n points, point k has its x at k and its y at k + n: of three points, the second fills
    // c[1] and c[4].
    c[k] = points[k].first;
    c[k + points.size()] = points[k].second;
  }
  return c;
}

// In "pooled" the sites hold 3, 2 and 1 individuals, so the median is 2; their nearest distances
// are 5, 5 and 12, so the median is 5. With an even number of sites the upper middle counts:
// "signed zero" has 1 and 2 individuals and expects 2.
TEST(SiteSpacing, CountsSitesAndMeasuresBetweenDistinctOnes) {
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> points;
    int sites, fewest, median, most;
    double nearest;
  } cases[] = {
      {"spread", {{0, 0}, {1, 0}, {3, 0}}, 3, 1, 1, 1, 1.0},
      {"pooled", {{0, 0}, {0, 0}, {0, 0}, {5, 0}, {5, 0}, {0, 12}}, 3, 1, 2, 3, 5.0},
      {"signed zero is one site", {{0.0, 0}, {-0.0, 0}, {3, 4}}, 2, 1, 2, 2, 5.0},
      {"one site", {{2, 2}, {2, 2}}, 1, 2, 2, 2, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> coords = coords_of(c.points);
    const SiteSpacing s = site_spacing(coords.data(), static_cast<int>(c.points.size()));
    EXPECT_EQ(s.individuals, static_cast<int>(c.points.size()));
    EXPECT_EQ(s.sites, c.sites);
    EXPECT_EQ(s.fewest_per_site, c.fewest);
    EXPECT_EQ(s.median_per_site, c.median);
    EXPECT_EQ(s.most_per_site, c.most);
    // A lone site has no neighbour, so NaN is expected, and NaN equals nothing, itself included;
    // it needs its own check.
    if (std::isnan(c.nearest)) {
      EXPECT_TRUE(std::isnan(s.median_nearest_site));
    } else {
      EXPECT_EQ(s.median_nearest_site, c.nearest);
    }
  }
}

TEST(SiteSpacing, TheTreeFindsWhatAllPairsFind) {
  // The seed is fixed, so a failure can be repeated with the same points.
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> where(-50.0, 50.0);
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k < 3000; ++k) {
    // Every third individual shares the site of the one before it.
    if (k % 3 == 2) {
      // First reached at k = 2, so there is a point to copy. The 3000 individuals thus stand on
      // 2000 sites, half of them with two.
      points.push_back(points.back());
    } else {
      points.emplace_back(where(random), where(random));
    }
  }
  std::vector<std::pair<double, double>> sites = points;
  // std::unique drops only neighbouring duplicates, hence the sort first.
  std::sort(sites.begin(), sites.end());
  sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
  std::vector<double> nearest;
  for (const auto& a : sites) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& b : sites) {
      // Sites are distinct by now, so this skips only the site itself, whose distance of 0 would
      // otherwise win.
      if (a == b) continue;
      const double dx = a.first - b.first;
      const double dy = a.second - b.second;
      best = std::min(best, dx * dx + dy * dy);
    }
    nearest.push_back(std::sqrt(best));
  }
  // Of 2000 distances this picks index 1000, the upper of the two middle ones; site_spacing must
  // choose the same one for the exact comparison below.
  std::nth_element(nearest.begin(),
                   nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2),
                   nearest.end());
  // The points go in with their duplicates, so site_spacing has to pool them itself.
  const std::vector<double> coords = coords_of(points);
  const SiteSpacing s = site_spacing(coords.data(), static_cast<int>(points.size()));
  EXPECT_EQ(s.sites, 2000);
  EXPECT_EQ(s.most_per_site, 2);
  EXPECT_EQ(s.median_nearest_site, nearest[nearest.size() / 2]);
}

}  // namespace
}  // namespace zmap
