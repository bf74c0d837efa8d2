// The kernel chosen before mapping: the bandwidth, or the adaptive kernel's
// neighbour count, that minimises cross-validation or AICc pooled over the
// analysis's variables (the analysis library's search), with every point the
// search evaluated. This is the boundary a distributed run crosses too: the
// choice is made once and handed to the mapping and the permutations.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/kernel_request.hpp"

namespace zmap {

enum class ChoiceOutcome { optimum, at_lower_end, at_upper_end, none_supported };

struct KernelEvaluation {
  double at = 0.0;     // the bandwidth, or the neighbour count
  double score = 0.0;  // +Inf where some fit was unsupported
  long long unsupported = 0;
  double trace = 0.0;  // tr(L) of the local intercept smoother
};

struct KernelChoice {
  bool adaptive = false;
  Criterion criterion = Criterion::cv;
  LeaveOut leave_out = LeaveOut::site;
  ChoiceOutcome outcome = ChoiceOutcome::optimum;
  double value = 0.0;  // NaN unless outcome is optimum
  double lower = 0.0;  // the range searched
  double upper = 0.0;
  int sites = 0;
  int individuals = 0;
  std::vector<KernelEvaluation> evaluations;  // ascending in `at`
};

// Searches the kernel `request` asks to choose (its criterion is not
// `given`), with the analysis's variables and support thresholds, on
// `threads` threads; `progress` counts 1000 units per evaluation. Points
// scored before (`known`, from score_kernel) are taken as they are.
KernelChoice choose_kernel(const Samples& samples, const Analysis& analysis,
                           const KernelRequest& request, unsigned threads,
                           const ProgressSink& progress,
                           const std::vector<KernelEvaluation>& known = {});

// The points of the search's first scan, which do not depend on each other's
// scores: they may be scored anywhere, at once, and handed to choose_kernel.
std::vector<double> kernel_scan(const Samples& samples, const Analysis& analysis,
                                const KernelRequest& request);

// The points the search asks for next, given the scores `known`, and after
// them, whatever their scores, the points it asks for then: `depth` steps
// ahead, up to 2^depth - 1 points, independent of each other. Scored at once
// and added to `known`, they take the refinement `depth` steps on. Empty
// when the search needs no more.
std::vector<double> next_kernel_points(const Samples& samples, const Analysis& analysis,
                                       const KernelRequest& request,
                                       const std::vector<KernelEvaluation>& known, int depth);

// The score of one point of the search (a bandwidth, or a neighbour count),
// the bits the search itself would give it.
KernelEvaluation score_kernel(const Samples& samples, const Analysis& analysis,
                              const KernelRequest& request, double at, unsigned threads);

// "bandwidth 8.25, chosen by cv (leave-one-site-out) over 0.5 to 141 in 38
// evaluations", for the user.
std::string describe_choice(const KernelChoice& choice);

// Why no kernel was chosen, naming the range and what to give instead.
std::string no_choice_message(const KernelChoice& choice);

// A caveat on the choice for run.json and the user, or empty: leaving out
// single individuals of site-pooled samples favours small bandwidths.
std::string choice_warning(const KernelChoice& choice);

// How sharply the scores pick the kernel (the analysis library's rule): the
// range within 1% of the best score, and whether it spans more than a factor
// of two; whether the best fit is nearly one plane over the whole area.
struct ChoiceFlatness {
  bool scored = false;  // false: no finite score, nothing to say
  double lower = 0.0, upper = 0.0;
  double trace = 0.0;
  bool flat = false;
  bool nearly_global = false;
};
ChoiceFlatness choice_flatness(const KernelChoice& choice);

// Notes for the user when the scores do not pick one scale, or pick a nearly
// global fit; empty otherwise.
std::vector<std::string> choice_notes(const KernelChoice& choice);

// A given neighbour count must leave k distinct sites to reach; a usage error
// otherwise.
void require_neighbours_in_range(const Samples& samples, int neighbours);

}  // namespace zmap
