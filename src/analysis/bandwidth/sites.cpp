// The sites of a bandwidth problem: the support module's site index with the
// members and position of each site, for leave-one-site-out fits and for the
// adaptive kernel's neighbours.
#include "analysis/bandwidth/bandwidth.hpp"

namespace zonaris::analysis::bandwidth {

Sites::Sites(const double* coords, int n_ind) {
  int n_sites = 0;
  of = support::site_index(coords, n_ind, n_sites);
  const std::size_t count = static_cast<std::size_t>(n_sites);
  const Index n = widen(n_ind);
  start.assign(count + 1, 0);
  for (Index i = 0; i < n; ++i) ++at(start, at(of, i) + 1);
  for (std::size_t s = 0; s < count; ++s) start[s + 1] += start[s];
  member.assign(static_cast<std::size_t>(n), 0);
  x.assign(count, 0.0);
  y.assign(count, 0.0);
  std::vector<Index> next(start.begin(), start.end() - 1);
  // Ascending individuals within each site.
  for (Index i = 0; i < n; ++i) {
    const Index s = at(of, i);
    at(member, at(next, s)++) = i;
    at(x, s) = coords[i];
    at(y, s) = coords[i + n];
  }
}

}  // namespace zonaris::analysis::bandwidth
