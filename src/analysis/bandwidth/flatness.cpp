/*
 * Finds the lowest finite score in one pass, then in a second widens a range around it to the
 * near-tied points.
 */
#include "analysis/bandwidth/flatness.hpp"

#include <algorithm>
#include <cmath>

namespace zonaris::analysis::bandwidth {

Flatness flatness(const zna_bandwidth_evaluation* e, std::size_t n, double tolerance) {
  Flatness f;
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isfinite(e[k].score)) continue;
    // Strict, so the earliest of equal scores wins.
    if (!f.scored || e[k].score < f.best_score) {
      f.scored = true;
      f.best_score = e[k].score;
      f.best_at = e[k].at;
      f.best_trace = e[k].trace;
    }
  }
  if (!f.scored) return f;
  // Scores can be negative: best -200 with tolerance 0.01 gives -198, where a plain product would
  // give -202 and exclude the best itself.
  const double within = f.best_score + tolerance * std::fabs(f.best_score);
  f.lower = f.upper = f.best_at;
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isfinite(e[k].score) || e[k].score > within) continue;
    // Points between the ends may score worse than the limit.
    f.lower = std::min(f.lower, e[k].at);
    f.upper = std::max(f.upper, e[k].at);
  }
  return f;
}

}  // namespace zonaris::analysis::bandwidth
