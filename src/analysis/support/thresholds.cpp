// Whether a cell's support is enough for its value to be shown.
#include <cmath>

#include <string>

#include "analysis/refusal.hpp"
#include "analysis/support/support.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::support {

bool supported(const Measures& m, const Thresholds& t) noexcept {
  // A comparison with NaN is false, so NaN measures are never supported.
  return m.n_eff > 0.0 && m.n_eff >= t.min_n_eff && m.sites_eff >= t.min_sites_eff &&
         m.rcond >= t.min_rcond;
}

bool valid(const Thresholds& t) noexcept {
  return t.min_sites_eff >= 0.0 && t.min_rcond >= 0.0 && t.min_n_eff >= 0.0;
}

void set_threshold(Thresholds& t, std::string_view measure, double value) {
  const auto refuse = [](const std::string& message) {
    throw Refusal(ZNA_ERR_ARGUMENT, "min_support", "min_support: " + message);
  };
  double* field = measure == "sites"   ? &t.min_sites_eff
                  : measure == "rcond" ? &t.min_rcond
                  : measure == "neff"  ? &t.min_n_eff
                                       : nullptr;
  if (field == nullptr) {
    refuse("unknown key '" + std::string(measure) + "'; the keys are sites, rcond and neff");
  }
  // +Inf would refuse every cell: a host's user means a number.
  if (!std::isfinite(value) || value < 0.0) {
    refuse("the value of '" + std::string(measure) + "' must be a finite number >= 0");
  }
  *field = value;
}

}  // namespace zonaris::analysis::support
