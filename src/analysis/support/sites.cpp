// Sites: individuals pooled at identical coordinates. The numbering follows
// ascending (x, y), ties in individual order, so it depends only on the
// coordinates and never on threads or on the order work is done in.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/support/support.hpp"

namespace zonaris::analysis::support {

namespace {

// A strict weak order on doubles in which NaN sorts after every number; two
// NaNs are equivalent here, but never form a site (see below).
bool before(double a, double b) noexcept {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

}  // namespace

std::vector<int> site_index(const double* coords, int n_ind, int& n_sites) {
  const std::size_t n = n_ind > 0 ? static_cast<std::size_t>(n_ind) : 0;
  const double* x = coords;
  const double* y = coords + n;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (before(x[a], x[b])) return true;
    if (before(x[b], x[a])) return false;
    return before(y[a], y[b]);
  });
  std::vector<int> site(n, 0);
  int current = -1;
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t k = order[r];
    // Exact equality of both coordinates: -0.0 joins 0.0, and NaN, equal to
    // nothing, is always a site of its own.
    const bool same = r > 0 && x[k] == x[order[r - 1]] && y[k] == y[order[r - 1]];
    if (!same) ++current;
    site[k] = current;
  }
  n_sites = current + 1;
  return site;
}

}  // namespace zonaris::analysis::support
