// The Monte Carlo error of a permutation test: how much its family-wise
// p-values, and the share of cells they find significant, would move with
// another draw of the same number of permutations.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_MONTE_CARLO_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_MONTE_CARLO_HPP

#include <vector>

namespace zonaris::analysis::permutation {

struct MonteCarloError {
  double se_at_alpha = 0.0;   // sqrt(alpha (1 - alpha) / m)
  long long near_alpha = 0;   // cells with |p_fwer - alpha| <= 2 sqrt(p_fwer (1 - p_fwer) / m)
  long long tested = 0;       // cells with a finite p_fwer
  long long significant = 0;  // of them, p_fwer < alpha
  double share_se = 0.0;      // delete-a-group jackknife standard error of significant / tested
};

// From each cell's p_fwer (NaN where untested) and the maxima of the m
// permutations in their order k = 1..m. p_fwer = (1 + b) / (m + 1), b the
// maxima at or above the cell's statistic: the cell's b largest maxima are
// those, so leaving out group g of the permutations (g of `groups` runs of
// consecutive k) leaves b minus the group's members among the b largest, and
// p_fwer becomes (1 + that) / (m - m_g + 1). The jackknife standard error of
// the share over the G delete-a-group shares s_g is
// sqrt((G - 1) / G * sum (s_g - mean s)^2).
// `maxima` may be null (not kept): then share_se stays 0 and nothing of size
// m is allocated.
MonteCarloError monte_carlo_error(const std::vector<double>& p_fwer, long long m,
                                  const std::vector<double>* maxima, double alpha, int groups);

}  // namespace zonaris::analysis::permutation

#endif
