// The adjustments on small tables worked by hand: Benjamini-Hochberg q with
// ties, the cap and no rounding; max-T adjusted p at, above and below the
// maxima; studentising a statistic that never varies; the moments' blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/permutation/null_distribution.hpp"
#include "support/bits.hpp"

namespace zonaris::analysis::permutation {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FalseDiscovery, IsTheStepUpMinimumCappedAtOne) {
  struct Case {
    const char* name;
    std::vector<double> p;
    std::vector<double> q;
  };
  // In the cap case the raw values are 0.9 * 2 / 1 = 1.8 and 0.95 * 2 / 2 = 0.95; the minimum
  // brings the first down to 0.95.
  const Case cases[] = {
      // Sorted 0.01, 0.03, 0.04, 0.5: raw 0.04, 0.06, 0.16/3, 0.5; the step-up
      // minimum carries 0.16/3 down to the second rank.
      {"step-up", {0.01, 0.04, 0.03, 0.5}, {0.04, 0.04 * 4.0 / 3.0, 0.04 * 4.0 / 3.0, 0.5}},
      {"ties", {0.02, 0.02, 0.02}, {0.02, 0.02, 0.02}},
      {"cap", {0.9, 0.95}, {0.95, 0.95}},
      {"smallest p stays above 0", {1.0 / 1000.0}, {1.0 / 1000.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> q = false_discovery_q(c.p);
    ASSERT_EQ(q.size(), c.q.size());
    // Bits are compared, so an expected value has to be written as product, then quotient; another
    // order may round differently.
    for (std::size_t e = 0; e < q.size(); ++e) EXPECT_TRUE(test::same_bits(c.q[e], q[e])) << e;
  }
}

TEST(MaximumAdjusted, CountsTheMaximaAtOrAboveTheObservedValue) {
  // Tied statistics, tied maxima, a NaN maximum (it exceeds nothing) and a
  // NaN statistic (never significant), streamed in any order.
  const std::vector<double> maxima = {3.0, 1.0, kNaN, 2.0, 3.0};
  const std::vector<double> observed = {2.5, 3.0, 3.5, -kInf, kNaN, 3.0};
  const std::vector<double> expected = {3.0 / 6.0, 3.0 / 6.0, 1.0 / 6.0, 5.0 / 6.0, 1.0, 3.0 / 6.0};
  const std::vector<double> adjusted = maximum_adjusted(observed, maxima);
  for (std::size_t e = 0; e < expected.size(); ++e) {
    EXPECT_TRUE(test::same_bits(expected[e], adjusted[e])) << e;
  }
  FamilyCounts counts(observed);
  for (const double maximum : {2.0, kNaN, 3.0, 1.0, 3.0}) counts.add(maximum);
  const FamilyAdjustment family = counts.adjust(std::vector<double>(observed.size(), 0.5));
  EXPECT_TRUE(test::same_bits(adjusted, family.p_fwer));
  EXPECT_EQ(family.observed_maximum, 3.5);
  EXPECT_EQ(family.global_p, 1.0 / 6.0);
  EXPECT_EQ(permutation_p(0, 999), 1.0 / 1000.0);
}

TEST(Studentise, GivesAConstantNullZeroOrInfinity) {
  EXPECT_EQ(studentise(5.0, 4.0, 0.5), 2.0);
  EXPECT_EQ(studentise(4.0, 4.0, 0.0), 0.0);
  // With no spread the sign of the difference alone decides, and no difference gives 0 rather than
  // 0/0.
  EXPECT_EQ(studentise(4.5, 4.0, 0.0), kInf);
  EXPECT_EQ(studentise(3.5, 4.0, 0.0), -kInf);
  EXPECT_TRUE(std::isnan(studentise(kNaN, 4.0, 0.0)));
}

TEST(Moments, MatchTwoPassMomentsAcrossBlocks) {
  Moments moments;
  std::vector<double> values;
  // Three full blocks and 17 values more, so the unfinished last block must enter the result too.
  for (int k = 0; k < 3 * static_cast<int>(kMomentBlock) + 17; ++k) {
    // The large offset over a spread below 1 would cost plain sums of squares most of their
    // digits.
    values.push_back(1e6 + std::sin(0.37 * k));
    moments.add(values.back());
  }
  double mean = 0.0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0.0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  // Divides by n, not n - 1.
  const double sd = std::sqrt(squares / static_cast<double>(values.size()));
  EXPECT_NEAR(moments.mean(), mean, 1e-9);
  EXPECT_NEAR(moments.sd(), sd, 1e-9 * sd);
  EXPECT_EQ(Moments().sd(), 0.0);
}

}  // namespace

}  // namespace zonaris::analysis::permutation
