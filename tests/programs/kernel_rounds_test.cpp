// The kernel search as the ranks of an MPI run make it, without MPI: the
// first scan's points scored one by one, then the refinement in rounds of
// every outcome of its next steps, and the search handed every score. It
// must give the one-process search's choice and table to the bit, and take
// a round for every `depth` steps of the refinement at most.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/kernel_choice.hpp"
#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace zmap {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(KernelRounds, ScoresAheadGiveTheSearchOfOneProcess) {
  SampleOptions o;
  o.kind = ZNA_CODOMINANT;
  o.ignore = {"id"};
  const Samples s =
      read_samples(read_csv(std::string(ZONARIS_EXAMPLES_DIR) + "/codominant.csv", ','), o);
  Analysis a;
  a.kind = ZNA_CODOMINANT;
  const ProgressSink quiet = [](std::size_t, std::size_t) {};
  for (const Criterion criterion : {Criterion::cv, Criterion::aicc}) {
    KernelRequest request;
    request.criterion = criterion;
    const KernelChoice alone = choose_kernel(s, a, request, 2, quiet);
    ASSERT_EQ(alone.outcome, ChoiceOutcome::optimum);
    const std::vector<double> scan = kernel_scan(s, a, request);
    const std::size_t steps = alone.evaluations.size() - scan.size();
    ASSERT_GT(steps, 5u);
    for (const int depth : {1, 2, 3}) {
      SCOPED_TRACE(std::string(criterion_name(criterion)) + ", depth " + std::to_string(depth));
      std::vector<KernelEvaluation> known;
      std::size_t rounds = 0;
      for (std::vector<double> points = scan; !points.empty();
           points = next_kernel_points(s, a, request, known, depth)) {
        for (const double at : points) known.push_back(score_kernel(s, a, request, at, 1));
        ++rounds;
      }
      // A round takes the refinement `depth` steps on, or more where another
      // outcome's points turn out to be needed later.
      const auto per_round = static_cast<std::size_t>(depth);
      if (depth == 1) {
        EXPECT_EQ(rounds, 1 + steps);
      }
      EXPECT_LE(rounds, 1 + (steps + per_round - 1) / per_round);
      const KernelChoice ahead = choose_kernel(s, a, request, 2, quiet, known);
      EXPECT_TRUE(same_bits(ahead.value, alone.value));
      ASSERT_EQ(ahead.evaluations.size(), alone.evaluations.size());
      for (std::size_t e = 0; e < alone.evaluations.size(); ++e) {
        const KernelEvaluation& x = ahead.evaluations[e];
        const KernelEvaluation& y = alone.evaluations[e];
        EXPECT_TRUE(same_bits(x.at, y.at) && same_bits(x.score, y.score) &&
                    x.unsupported == y.unsupported && same_bits(x.trace, y.trace))
            << "evaluation " << e;
      }
    }
  }
}

}  // namespace
}  // namespace zmap
