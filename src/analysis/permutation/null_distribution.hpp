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
// FamilyCounts below gives the same bits without holding the m maxima.
std::vector<double> maximum_adjusted(const std::vector<double>& observed_t,
                                     const std::vector<double>& maxima);

// Benjamini-Hochberg q-values of p (all tests of the family), monotone in p
// and capped at 1; nothing is rounded.
std::vector<double> false_discovery_q(const std::vector<double>& p);

// Takes in the maxima of another share of the cells, permutation by
// permutation. The maximum is exact in any order and NaN never wins, so
// shares of a family (threads, tiles, bands of the grid on other processes)
// merge into the same bits whatever their order.
void merge_maxima(double* into, const double* share, std::size_t count) noexcept;

// What follows for the whole family from each cell's p and observed
// studentised statistic (in the family's order) and the maxima of every
// permutation: the one-process test and the combination of parts of a grid
// both come here, so their bits cannot differ.
struct FamilyAdjustment {
  std::vector<double> p_fwer;
  std::vector<double> q;
  double observed_maximum = 0.0;  // the largest observed studentised statistic
  double global_p = 0.0;          // its p_fwer: "a boundary anywhere"
};

// The max-T counts of a family streamed one permutation maximum at a time, in
// memory of the family's size whatever m: the observed statistics are sorted
// once, and a maximum counts for every statistic at or below it, which is a
// prefix of that order, so each maximum adds one mark at the prefix's end.
// A NaN maximum exceeds nothing; a NaN statistic is never significant.
class FamilyCounts {
 public:
  explicit FamilyCounts(const std::vector<double>& studentised);
  void add(double maximum) noexcept;
  // p_fwer, q and global p once every permutation's maximum has been added.
  FamilyAdjustment adjust(const std::vector<double>& p) const;

 private:
  std::vector<double> sorted_;          // the non-NaN statistics, ascending
  std::vector<std::size_t> rank_;       // per cell: its place in sorted_ (none if NaN)
  std::vector<long long> prefix_ends_;  // [r]: maxima at or above exactly r sorted values
  double observed_maximum_;
  long long at_or_above_maximum_ = 0;  // maxima at or above observed_maximum_
  long long added_ = 0;
};

}  // namespace zonaris::analysis::permutation

#endif
