// From the statistics of the permutations to p-values: per cell, family-wise
// by the maximum of the studentised statistic, and false-discovery q-values.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_NULL_DISTRIBUTION_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_NULL_DISTRIBUTION_HPP

#include <cstddef>
#include <vector>

namespace zonaris::analysis::permutation {

// Permutations per block of the moments. Within a block the mean and the sum
// of squared deviations are updated one permutation after another (Welford);
// blocks are combined in ascending order (Chan, Golub and LeVeque). A later
// split of the permutations over processes along block boundaries therefore
// gives the same bits.
inline constexpr long long kMomentBlock = 256;

class Moments {
 public:
  void add(double x) noexcept;
  // Mean and standard deviation (divisor m) of everything added.
  double mean() const noexcept;
  double sd() const noexcept;

 private:
  struct Part {
    double n = 0.0;
    double mean = 0.0;
    double m2 = 0.0;
  };
  static void combine(Part& into, const Part& part) noexcept;
  Part total_;
  Part block_;
};

// The studentised statistic (v - mean) / sd. A cell whose statistic did not
// vary over the permutations (sd == 0: a constant variable, strata that allow
// no exchange) gets 0 where v equals the mean and +-infinity elsewhere.
double studentise(double v, double mean, double sd) noexcept;

// p = (b + 1) / (m + 1): never 0.
double permutation_p(long long exceedances, long long m) noexcept;

// Family-wise adjusted p of each observed studentised statistic: the share
// of the m permutation maxima (and the observed set itself) at or above it.
// A NaN statistic (moments that are not finite) is never significant: 1.
std::vector<double> maximum_adjusted(const std::vector<double>& observed_t,
                                     const std::vector<double>& maxima);

// Benjamini-Hochberg q-values of p (all tests of the family), monotone in p
// and capped at 1; nothing is rounded.
std::vector<double> false_discovery_q(const std::vector<double>& p);

}  // namespace zonaris::analysis::permutation

#endif
