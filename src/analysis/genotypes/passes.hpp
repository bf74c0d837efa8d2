// Passes over a panel whose carrier lists would not fit in memory at once:
// consecutive blocks of loci, each block's lists within a budget of bytes,
// which a map takes one after another, carrying each cell's sums.
#ifndef ZONARIS_SRC_ANALYSIS_GENOTYPES_PASSES_HPP
#define ZONARIS_SRC_ANALYSIS_GENOTYPES_PASSES_HPP

#include <cstddef>
#include <vector>

#include "analysis/description.hpp"
#include "arrays.hpp"

namespace zonaris::analysis::genotypes {

class LociBlocks {
 public:
  // The blocks of n_loci loci of n individuals under `budget` bytes of lists
  // (0: one block of all loci), each as long as the budget allows. Refuses
  // ("memory_bytes") a budget below one locus's lists.
  LociBlocks(Index n, const int* n_alleles, Index n_loci, std::size_t budget);

  int count() const noexcept { return static_cast<int>(starts_.size()) - 1; }
  Index first(int block) const noexcept { return starts_[static_cast<std::size_t>(block)]; }
  Index size(int block) const noexcept { return first(block + 1) - first(block); }
  // The bytes of the largest block's lists, and of all loci's lists.
  Index largest_bytes() const noexcept { return largest_; }
  Index total_bytes() const noexcept { return total_; }

 private:
  std::vector<Index> starts_;  // each block's first locus, then the loci's count
  Index largest_ = 0;
  Index total_ = 0;
};

// Refuses ("memory_bytes") `what` ("the permutation test"), which holds the
// carrier lists of every locus at once, where d's systemic codominant lists
// exceed `budget` (0: no limit).
void require_single_pass(const Description& d, std::size_t budget, const char* what);

}  // namespace zonaris::analysis::genotypes

#endif
