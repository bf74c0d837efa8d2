// Local support: the measures against their definitions computed directly,
// site pooling, unit-freeness and the cells that have nothing to rest on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/support/support.hpp"
#include "zonaris_analysis.h"

namespace {

namespace support = zonaris::analysis::support;

// Eigenvalues of a symmetric 3x3 matrix by cyclic Jacobi rotations: slow and
// plain, an independent route to the closed form the library uses.
std::vector<double> jacobi_eigenvalues(std::vector<double> a) {
  for (int sweep = 0; sweep < 100; ++sweep) {
    for (std::size_t p = 0; p < 3; ++p) {
      for (std::size_t q = p + 1; q < 3; ++q) {
        const double apq = a[p + 3 * q];
        if (std::abs(apq) < 1e-300) continue;
        const double theta = (a[q + 3 * q] - a[p + 3 * p]) / (2.0 * apq);
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (std::size_t k = 0; k < 3; ++k) {  // columns p, q
          const double akp = a[k + 3 * p];
          const double akq = a[k + 3 * q];
          a[k + 3 * p] = c * akp - s * akq;
          a[k + 3 * q] = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < 3; ++k) {  // rows p, q
          const double apk = a[p + 3 * k];
          const double aqk = a[q + 3 * k];
          a[p + 3 * k] = c * apk - s * aqk;
          a[q + 3 * k] = s * apk + c * aqk;
        }
      }
    }
  }
  return {a[0], a[4], a[8]};
}

struct Direct {
  double n_eff, sites_eff, rcond;
};

// The definitions written out: the eigenvalues of the full 3x3
// X^T W X / sum w of the centred, scaled design, and sums over individuals and
// over explicit site groups. When the window is wider than the weighted spread
// in every direction, the coordinates are divided by that spread instead.
std::vector<double> design_moments(const std::vector<double>& w, const std::vector<double>& coords,
                                   double scale) {
  const std::size_t n = w.size();
  double sw = 0, mx = 0, my = 0;
  for (std::size_t k = 0; k < n; ++k) {
    sw += w[k];
    mx += w[k] * coords[k];
    my += w[k] * coords[k + n];
  }
  mx /= sw;
  my /= sw;
  std::vector<double> m(9, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const double x[3] = {1.0, (coords[k] - mx) / scale, (coords[k + n] - my) / scale};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) m[r + 3 * c] += w[k] * x[r] * x[c] / sw;
  }
  return m;
}

Direct direct(const std::vector<double>& w, const std::vector<double>& coords,
              const std::vector<int>& site, int n_sites, double scale) {
  std::vector<double> slopes_only = design_moments(w, coords, scale);
  slopes_only[0] = 0.0;  // leaves the two slope eigenvalues and a zero
  const auto spread = jacobi_eigenvalues(slopes_only);
  const double widest = std::max({spread[0], spread[1], spread[2]});
  if (widest < 1.0) scale *= std::sqrt(widest);
  const auto e = jacobi_eigenvalues(design_moments(w, coords, scale));
  double lo = e[0], hi = e[0];
  for (double v : e) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  double sw = 0, sw2 = 0;
  for (double v : w) {
    sw += v;
    sw2 += v * v;
  }
  std::vector<double> W(static_cast<std::size_t>(n_sites), 0.0);
  for (std::size_t k = 0; k < w.size(); ++k) W[static_cast<std::size_t>(site[k])] += w[k];
  double sW2 = 0;
  for (double v : W) sW2 += v * v;
  return {sw * sw / sw2, sw * sw / sW2, lo / hi};
}

struct Scene {
  std::vector<double> coords, w;
};

// n individuals pooled on `sites` random sites (sites == n: all distinct),
// Gaussian weights around (0.5, 0.5) at bandwidth h.
Scene pooled_scene(unsigned seed, int n, int sites, double h, double unit = 1.0) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> sx, sy;
  for (int s = 0; s < sites; ++s) {
    sx.push_back(u(random));
    sy.push_back(u(random));
  }
  Scene scene;
  scene.coords.resize(2 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const auto s = static_cast<std::size_t>(k % sites);
    scene.coords[static_cast<std::size_t>(k)] = sx[s] * unit;
    scene.coords[static_cast<std::size_t>(k + n)] = sy[s] * unit;
  }
  for (int k = 0; k < n; ++k) {
    const double dx = scene.coords[static_cast<std::size_t>(k)] - 0.5 * unit;
    const double dy = scene.coords[static_cast<std::size_t>(k + n)] - 0.5 * unit;
    scene.w.push_back(std::exp(-(dx * dx + dy * dy) / (2.0 * h * h * unit * unit)));
  }
  return scene;
}

support::Measures measure(const Scene& s, const std::vector<int>& site, int n_sites, double scale) {
  std::vector<double> scratch(support::scratch_doubles(static_cast<int>(s.w.size()), n_sites));
  return support::measure(s.w.data(), s.coords.data(), site.data(), static_cast<int>(s.w.size()),
                          n_sites, scale, scratch.data());
}

TEST(LocalSupport, MeasuresMatchTheirDefinitions) {
  struct Case {
    const char* name;
    int n, sites;
    double h;
  };
  const Case cases[] = {
      {"distinct sites", 30, 30, 0.3},
      {"17 sites of about 14", 238, 17, 0.2},
      {"two sites carry the weight", 40, 4, 0.05},
      {"wide bandwidth", 12, 12, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scene s = pooled_scene(7, c.n, c.sites, c.h);
    int n_sites = 0;
    const std::vector<int> site = support::site_index(s.coords.data(), c.n, n_sites);
    EXPECT_EQ(n_sites, c.sites);
    const support::Measures m = measure(s, site, n_sites, c.h);
    const Direct d = direct(s.w, s.coords, site, n_sites, c.h);
    EXPECT_NEAR(m.n_eff, d.n_eff, 1e-12 * d.n_eff);
    EXPECT_NEAR(m.sites_eff, d.sites_eff, 1e-12 * d.sites_eff);
    EXPECT_NEAR(m.rcond, d.rcond, 1e-9 * d.rcond + 1e-14);
    EXPECT_LE(m.sites_eff, m.n_eff * (1 + 1e-12));  // pooling never adds support
  }
}

TEST(LocalSupport, RcondIsUnitFree) {
  // The same map in metres and in kilometres, bandwidth in the same unit.
  const Scene metres = pooled_scene(3, 50, 50, 0.2, 1000.0);
  const Scene km = pooled_scene(3, 50, 50, 0.2, 1.0);
  int n_sites = 0;
  const auto site = support::site_index(km.coords.data(), 50, n_sites);
  const auto a = measure(metres, site, n_sites, 200.0);
  const auto b = measure(km, site, n_sites, 0.2);
  EXPECT_NEAR(a.rcond, b.rcond, 1e-12);
  EXPECT_NEAR(a.n_eff, b.n_eff, 1e-12 * b.n_eff);
  EXPECT_GT(b.rcond, 0.05);
}

TEST(LocalSupport, AWindowWiderThanTheSampleKeepsItsSupport) {
  // Past the samples' spread a wider window changes the weights less and
  // less: the near-global plane stays as well posed, and so does rcond.
  int n_sites = 0;
  const Scene base = pooled_scene(5, 60, 60, 1.0);
  const auto site = support::site_index(base.coords.data(), 60, n_sites);
  const auto wide = measure(pooled_scene(5, 60, 60, 50.0), site, n_sites, 50.0);
  EXPECT_GT(wide.rcond, 0.5);
  // Up to the largest finite bandwidth, where the coordinates over the
  // bandwidth square to subnormal numbers and then to 0: the global plane.
  for (const double h : {5000.0, 1e154, 1e155, 1e300, std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(h);
    const auto wider = measure(pooled_scene(5, 60, 60, h), site, n_sites, h);
    EXPECT_NEAR(wider.rcond, wide.rcond, 1e-3);
    EXPECT_TRUE(support::supported(wider, support::Thresholds{}));
  }
}

TEST(LocalSupport, SitesAreExactCoordinatePairsInAscendingOrder) {
  const double nan = std::nan("");
  // individuals:   0     1    2     3    4     5    6
  const std::vector<double> coords = {2.0, 1.0, 2.0, 0.0, -0.0, nan, nan,   // x
                                      5.0, 9.0, 5.0, 1.0, 1.0,  1.0, 1.0};  // y
  int n_sites = 0;
  const auto site = support::site_index(coords.data(), 7, n_sites);
  // (0,1) and (-0,1) are one site; each NaN individual is a site of its own.
  EXPECT_EQ(n_sites, 5);
  EXPECT_EQ(site, (std::vector<int>{2, 1, 2, 0, 0, 3, 4}));

  int via_api = 0;
  std::vector<int> api_site(7);
  ASSERT_EQ(zna_site_index(coords.data(), 7, api_site.data(), &via_api, nullptr), ZNA_OK);
  EXPECT_EQ(api_site, site);
}

TEST(LocalSupport, CellsWithNothingToRestOnAreUnsupported) {
  const std::vector<double> coords = {0.0, 1.0, 2.0, 0.0, 1.0, 2.0};
  const std::vector<int> site = {0, 1, 2};
  std::vector<double> scratch(support::scratch_doubles(3, 3));
  const support::Thresholds none{0.0, 0.0, 0.0};

  const std::vector<double> underflowed = {0.0, 0.0, 0.0};
  auto m =
      support::measure(underflowed.data(), coords.data(), site.data(), 3, 3, 1.0, scratch.data());
  EXPECT_EQ(m.n_eff, 0.0);
  EXPECT_EQ(m.sites_eff, 0.0);
  EXPECT_EQ(m.rcond, 0.0);
  EXPECT_FALSE(support::supported(m, none));

  // Far but not underflowed: the squares alone would underflow to 0.0.
  const std::vector<double> tiny = {1e-200, 1e-200, 1e-200};
  m = support::measure(tiny.data(), coords.data(), site.data(), 3, 3, 1.0, scratch.data());
  EXPECT_NEAR(m.n_eff, 3.0, 1e-12);
  EXPECT_NEAR(m.sites_eff, 3.0, 1e-12);
  EXPECT_LT(m.rcond, 1e-12);  // all on one line: no plane
  EXPECT_TRUE(support::supported(m, none));
  EXPECT_FALSE(support::supported(m, support::Thresholds{}));
}

TEST(LocalSupport, DefaultThresholdsAndTheirShim) {
  zna_support_thresholds t;
  ASSERT_EQ(zna_support_thresholds_defaults(&t), ZNA_OK);
  EXPECT_EQ(t.size, sizeof t);
  EXPECT_EQ(t.min_sites_eff, 3.0);
  EXPECT_EQ(t.min_rcond, 0.01);
  EXPECT_EQ(t.min_n_eff, 0.0);
}

TEST(LocalSupport, ShimNamesTheBadArgument) {
  const double w[] = {1.0, 1.0};
  const double coords[] = {0, 1, 0, 1};
  const int bad_site[] = {0, 5};
  double a, b, c;
  zna_error e;
  EXPECT_EQ(zna_local_support(w, coords, bad_site, 2, 2, 1.0, &a, &b, &c, &e), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(e.argument, "site");
  EXPECT_EQ(e.index, 1);
  EXPECT_EQ(zna_local_support(w, coords, bad_site, 2, 2, 0.0, &a, &b, &c, &e), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(e.argument, "scale");
}

}  // namespace
