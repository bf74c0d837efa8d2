// Whether a cell's support is enough for its value to be shown.
#include <cmath>

#include "analysis/support/support.hpp"

namespace zonaris::analysis::support {

bool supported(const Measures& m, const Thresholds& t) noexcept {
  // A comparison with NaN is false, so NaN measures are never supported.
  return m.n_eff > 0.0 && m.n_eff >= t.min_n_eff && m.sites_eff >= t.min_sites_eff &&
         m.rcond >= t.min_rcond;
}

bool valid(const Thresholds& t) noexcept {
  return t.min_sites_eff >= 0.0 && t.min_rcond >= 0.0 && t.min_n_eff >= 0.0;
}

}  // namespace zonaris::analysis::support
