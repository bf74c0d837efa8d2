// The permutations' largest masses counted against the observed objects'
// masses as they come, so that an object's p needs no array of m masses.
#ifndef ZONARIS_SRC_ANALYSIS_BOUNDARIES_MASS_COUNTS_HPP
#define ZONARIS_SRC_ANALYSIS_BOUNDARIES_MASS_COUNTS_HPP

#include <vector>

namespace zonaris::analysis::boundaries {

class MassCounts {
 public:
  // The observed objects' masses, in any order.
  explicit MassCounts(std::vector<double> observed = {});
  // Permutation k's largest mass (0 without an object).
  void add(double largest) noexcept;
  // (1 + #{k: largest_k >= mass}) / (m + 1) for a mass given to the constructor.
  double p(double mass) const;

 private:
  std::vector<double> sorted_;          // ascending
  std::vector<long long> prefix_ends_;  // [r]: masses at or above exactly r sorted values
  long long added_ = 0;
};

}  // namespace zonaris::analysis::boundaries

#endif
