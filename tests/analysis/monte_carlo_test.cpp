// The Monte Carlo error of a test's p_fwer against a direct computation:
// each group of permutations left out and every cell's family-wise p counted
// again from its own statistic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "zonaris_analysis.h"

namespace {

// Checks zna_monte_carlo_error by drawing made-up statistics and permutation maxima, deriving each
// p_fwer from them, and repeating the leave-one-group-out error in plain loops. The library gets
// only the p values and maxima, while the test also keeps the statistics and so can recount
// without inverting a p. A second test gives it wrong arguments.
struct Drawn {
  std::vector<double> statistic, maxima, p_fwer;
};

// Statistics and maxima drawn at random, the maxima with repeats and NaN, and
// each cell's p_fwer = (1 + #{k: max_k >= t}) / (m + 1), NaN where untested.
Drawn draw(std::size_t cells, std::size_t m, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(3.0, 1.0);
  Drawn d;
  for (std::size_t k = 0; k < m; ++k) {
    // Rounding to steps of 0.02 makes ties: 3.014 becomes 3.02. Positions 3, 20, 37 and so on are
    // NaN.
    d.maxima.push_back(k % 17 == 3 ? std::nan("") : std::round(normal(random) * 50.0) / 50.0);
  }
  for (std::size_t c = 0; c < cells; ++c) {
    const double t = c % 11 == 0 ? std::nan("") : normal(random) + 0.8;
    d.statistic.push_back(t);
    long long b = 0;
    // A comparison with NaN is false, so a NaN maximum adds nothing to the count but still counts
    // in m.
    for (const double x : d.maxima) b += x >= t;
    d.p_fwer.push_back(
        std::isnan(t) ? t : (1.0 + static_cast<double>(b)) / (static_cast<double>(m) + 1));
  }
  return d;
}

TEST(MonteCarlo, GivesTheJackknifeOfGroupsLeftOutAndTheCellsNearAlpha) {
  for (const auto& [cells, m, groups] :
       {std::tuple{300u, 199u, 10}, {57u, 999u, 7}, {40u, 20u, 2}}) {
    SCOPED_TRACE(testing::Message() << cells << " cells, " << m << " permutations");
    const Drawn d = draw(cells, m, cells + m);
    zna_monte_carlo mc;
    zna_monte_carlo_defaults(&mc);
    mc.groups = groups;
    zna_error error;
    ASSERT_EQ(zna_monte_carlo_error(d.p_fwer.data(), static_cast<long long>(cells), d.maxima.data(),
                                    static_cast<long long>(m), &mc, &error),
              ZNA_OK)
        << error.message;

    const double alpha = 0.05, md = m;
    long long tested = 0, significant = 0, near = 0;
    for (const double p : d.p_fwer) {
      if (std::isnan(p)) continue;
      ++tested;
      // Strictly below: with m = 199 and b = 9, p is 10/200 = 0.05 and not significant.
      significant += p < alpha;
      // Near means within two binomial standard errors of p itself, about 0.014 at p = 0.05 and m
      // = 999.
      near += std::fabs(p - alpha) <= 2.0 * std::sqrt(p * (1.0 - p) / md);
    }
    std::vector<double> shares;
    // Copies: clang's C++17 lambdas cannot capture structured bindings.
    const auto group_of = [groups = groups, m = m](std::size_t k) {
      // Consecutive groups of nearly equal size: 199 permutations in 10 groups give nine of 20 and
      // a last one of 19.
      return k * static_cast<std::size_t>(groups) / m;
    };
    for (std::size_t g = 0; g < static_cast<std::size_t>(groups); ++g) {
      double kept = 0.0;
      long long below = 0;
      for (std::size_t k = 0; k < m; ++k) kept += group_of(k) != g;
      for (const double t : d.statistic) {
        if (std::isnan(t)) continue;
        double b = 0.0;
        for (std::size_t k = 0; k < m; ++k) b += group_of(k) != g && d.maxima[k] >= t;
        // The p is formed from the kept permutations only. With m = 20 and two groups, 10 are kept
        // and the smallest p is 1/11, so no cell is significant and the error is 0.
        below += (1.0 + b) / (kept + 1.0) < alpha;
      }
      shares.push_back(static_cast<double>(below) / static_cast<double>(tested));
    }
    double mean = 0.0, sum = 0.0;
    for (const double s : shares) mean += s / groups;
    for (const double s : shares) sum += (s - mean) * (s - mean);
    EXPECT_EQ(mc.tested, tested);
    EXPECT_EQ(mc.significant, significant);
    EXPECT_EQ(mc.near_alpha, near);
    // The jackknife factor (G - 1) / G multiplies the sum of squares, 0.9 for ten groups.
    EXPECT_NEAR(mc.share_se, std::sqrt((groups - 1.0) / groups * sum), 1e-12);
    EXPECT_DOUBLE_EQ(mc.se_at_alpha, std::sqrt(alpha * (1 - alpha) / md));
  }
}

TEST(MonteCarlo, RefusesByName) {
  const double p[] = {0.5}, maxima[] = {1.0, 2.0};
  zna_monte_carlo mc;
  zna_monte_carlo_defaults(&mc);
  zna_error error;
  EXPECT_EQ(zna_monte_carlo_error(p, 1, maxima, 0, &mc, &error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "m");
  // m is valid from here on, so alpha is the only argument left to refuse; 1 itself is outside its
  // range.
  mc.alpha = 1.0;
  EXPECT_EQ(zna_monte_carlo_error(p, 1, maxima, 2, &mc, &error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "alpha");
  EXPECT_EQ(zna_monte_carlo_error(p, 1, maxima, 2, nullptr, &error), ZNA_ERR_ARGUMENT);
}

}  // namespace
