// How sharply the scores of a bandwidth search pick their bandwidth.
#ifndef ZONARIS_SRC_ANALYSIS_BANDWIDTH_FLATNESS_HPP
#define ZONARIS_SRC_ANALYSIS_BANDWIDTH_FLATNESS_HPP

#include <cstddef>

#include "zonaris_analysis.h"

namespace zonaris::analysis::bandwidth {

// Over the evaluations with a finite score: the best, and the smallest and
// largest `at` whose score lies within `tolerance` times |best| of it. With
// no finite score, `scored` is false and the rest zero.
struct Flatness {
  bool scored = false;
  double best_at = 0.0, best_score = 0.0, best_trace = 0.0;
  double lower = 0.0, upper = 0.0;
};

Flatness flatness(const zna_bandwidth_evaluation* evaluations, std::size_t n, double tolerance);

}  // namespace zonaris::analysis::bandwidth

#endif
