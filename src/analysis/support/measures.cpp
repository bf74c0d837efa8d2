// The three support measures of a cell.
//
// Every sum starts at 0.0 and runs over ascending individuals (or sites), so
// the measures are the same bits whichever thread computes them.
#include <cmath>
#include <limits>

#include "analysis/support/support.hpp"
#include "arrays.hpp"

namespace zonaris::analysis::support {

namespace {

// The smaller and larger eigenvalue of the symmetric 2x2 matrix [a b; b c].
void eigenvalues(double a, double b, double c, double& low, double& high) noexcept {
  const double mean = 0.5 * (a + c);
  const double radius = std::hypot(0.5 * (a - c), b);
  high = mean + radius;
  low = mean - radius;
  if (low < 0.0) low = 0.0;  // rounding below a true zero
}

// The eigenvalues of the weighted covariance of the coordinates divided by
// `scale`, centred at the weighted mean.
void spread(const double* v, const double* coords, Index n, double total, double scale, double& low,
            double& high) noexcept {
  double mx = 0.0;
  double my = 0.0;
  for (Index k = 0; k < n; ++k) {
    mx += v[k] * coords[k];
    my += v[k] * coords[k + n];
  }
  mx /= total;
  my /= total;
  double cxx = 0.0;
  double cxy = 0.0;
  double cyy = 0.0;
  for (Index k = 0; k < n; ++k) {
    const double dx = (coords[k] - mx) / scale;
    const double dy = (coords[k + n] - my) / scale;
    cxx += v[k] * (dx * dx);
    cxy += v[k] * (dx * dy);
    cyy += v[k] * (dy * dy);
  }
  eigenvalues(cxx / total, cxy / total, cyy / total, low, high);
}

// Below this the squares of the coordinates over the scale have run into the
// subnormal numbers (a bandwidth some 1e150 times the sample's spread) and
// their digits are going; the ratio of the eigenvalues, all a window so wide
// needs, is then measured in the coordinates' own units.
constexpr double kLostSpread = 1e-200;

// rcond of [1] (+) C, C the weighted covariance of the coordinates divided by
// the scale. Centred at the weighted mean, X^T W X / sum w is exactly that
// block diagonal matrix, so its eigenvalues are 1 and those of C.
double reciprocal_condition(const double* v, const double* coords, Index n, double total,
                            double scale) noexcept {
  double low = 0.0;
  double high = 0.0;
  spread(v, coords, n, total, scale, low, high);
  // A window wider than the weighted spread in every direction (high < 1)
  // fits a well-posed plane to the whole sample: measured against the
  // bandwidth, rcond would fall as 1/h^2 and a near-global fit would read as
  // unsupported. There the coordinates are measured by the spread instead,
  // which leaves the design's shape, low / high. Both forms agree at high = 1.
  const bool wide = high < 1.0;
  if (high < kLostSpread) spread(v, coords, n, total, 1.0, low, high);
  const double r = wide ? low / high : (low < 1.0 ? low : 1.0) / high;
  // An infinite or NaN design says nothing about the plane: no support.
  return std::isfinite(r) ? r : 0.0;
}

}  // namespace

Measures measure(const double* w, const double* coords, const int* site, int n_ind, int n_sites,
                 double scale, double* scratch) noexcept {
  const Index n = n_ind > 0 ? static_cast<Index>(n_ind) : 0;
  Measures m;
  double largest = 0.0;
  for (Index k = 0; k < n; ++k) {
    if (std::isnan(w[k])) {
      m.n_eff = m.sites_eff = m.rcond = std::numeric_limits<double>::quiet_NaN();
      return m;
    }
    if (w[k] > largest) largest = w[k];
  }
  // All weights 0.0 (underflowed, or no individuals): nothing to rest on.
  if (!(largest > 0.0)) return m;
  // Weights divided by the largest: the measures are ratios, unchanged by a
  // common factor, and far cells' squares no longer underflow to 0.0. Each
  // quotient is formed once and read by every sum below.
  double* site_weight = scratch;
  double* v = scratch + (n_sites > 0 ? n_sites : 0);
  for (Index k = 0; k < n; ++k) v[k] = w[k] / largest;

  double total = 0.0;
  double squares = 0.0;
  for (Index k = 0; k < n; ++k) {
    total += v[k];
    squares += v[k] * v[k];
  }
  m.n_eff = (total * total) / squares;

  for (Index s = 0; s < static_cast<Index>(n_sites); ++s) site_weight[s] = 0.0;
  for (Index k = 0; k < n; ++k) site_weight[site[k]] += v[k];
  double site_squares = 0.0;
  for (Index s = 0; s < static_cast<Index>(n_sites); ++s) {
    site_squares += site_weight[s] * site_weight[s];
  }
  m.sites_eff = (total * total) / site_squares;
  m.rcond = reciprocal_condition(v, coords, n, total, scale);
  return m;
}

}  // namespace zonaris::analysis::support
