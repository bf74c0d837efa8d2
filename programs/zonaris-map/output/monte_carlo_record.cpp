/*
 * Has the analysis library work out the Monte Carlo error of a permutation test, copies the
 * results into the run's record and words the share for people.
 */
#include "output/monte_carlo_record.hpp"

#include <cmath>

#include "errors.hpp"
#include "numbers.hpp"
#include "zonaris_analysis.h"

namespace zmap {

MonteCarloRecord monte_carlo_record(const NullDistribution& null, const Surface& tested) {
  // When fewer maxima were kept than permutations were run, the library gets a null pointer rather
  // than a partial list.
  const bool every_maximum = static_cast<long long>(null.maxima.size()) == null.permutations;
  zna_monte_carlo mc;
  zna_monte_carlo_defaults(&mc);
  mc.alpha = null.alpha;
  zna_error error;
  if (zna_monte_carlo_error(tested.p_fwer.data(), static_cast<long long>(tested.p_fwer.size()),
                            every_maximum ? null.maxima.data() : nullptr, null.permutations, &mc,
                            &error) != ZNA_OK) {
    throw std::logic_error(std::string("zna_monte_carlo_error: ") + error.message);
  }
  MonteCarloRecord r;
  r.se_at_alpha = mc.se_at_alpha;
  r.near_alpha = mc.near_alpha;
  r.significant = mc.significant;
  r.tested = mc.tested;
  // A value that is not finite leaves the field empty, and share_text then drops its error clause.
  if (std::isfinite(mc.share_se)) r.share_se = mc.share_se;
  r.groups = mc.groups;
  return r;
}

std::string share_text(const MonteCarloRecord& mc) {
  std::string text = "(" + rounded(100.0 * mc.share()) + "%";
  if (mc.share_se)
    text += ", Monte Carlo standard error " + rounded(100.0 * *mc.share_se) + " points";
  return text + ")";
}

}  // namespace zmap
