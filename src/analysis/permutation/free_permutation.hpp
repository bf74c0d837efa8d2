// The free (or stratified) permutation as a replicate source: replicate k
// permutes whole individuals over the sampling locations (generator.hpp) and
// sums the permuted observations over the tile's operators (evaluator.hpp).
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_FREE_PERMUTATION_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_FREE_PERMUTATION_HPP

#include <cstdint>
#include <vector>

#include "analysis/description.hpp"
#include "analysis/permutation/generator.hpp"
#include "analysis/permutation/operators.hpp"
#include "analysis/permutation/replicates.hpp"
#include "analysis/permutation/terms.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::analysis::permutation {

class FreePermutation final : public ReplicateSource {
 public:
  // term_budget: the bytes of permuted observations a worker holds at once.
  FreePermutation(const Description& analysis, const Shuffler& shuffler,
                  const OperatorSource& operators, const std::vector<Cell>& family,
                  std::uint64_t seed, std::size_t term_budget);

  std::unique_ptr<TileReplicates> worker() const override;
  // A tile's operators: two doubles per individual and cell.
  std::size_t bytes_per_cell() const noexcept override {
    return 2 * sizeof(double) * std::max<std::size_t>(terms_.n_ind(), 1);
  }

 private:
  class Worker;
  // One set of kernels for the whole run, chosen once.
  const blocks::Kernels& kernels_;
  const Shuffler& shuffler_;
  const OperatorSource& operators_;
  const std::vector<Cell>& family_;
  const std::uint64_t seed_;
  const Terms terms_;
};

}  // namespace zonaris::analysis::permutation

#endif
