// The statistic of every cell of a tile under one permutation: the permuted
// terms of each chunk of variables, applied to each block of operators, the
// magnitudes added up in the grid drivers' order.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_EVALUATOR_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_EVALUATOR_HPP

#include <vector>

#include "analysis/permutation/kernels.hpp"
#include "analysis/permutation/operators.hpp"
#include "analysis/permutation/terms.hpp"

namespace zonaris::analysis::permutation {

class Evaluator {
 public:
  // allow_wide: use 256-bit kernels where the processor has them.
  explicit Evaluator(const Terms& terms, bool allow_wide = true) noexcept
      : terms_(terms), kernels_(kernels(allow_wide)) {}

  // statistic[e] for the tile's cells e = 0 .. tile.cells() - 1 under the
  // permutation `source` (source[location] = individual).
  void evaluate(const TileOperators& tile, const int* source, double* statistic);

 private:
  const Terms& terms_;
  Kernels kernels_;
  Chunk chunk_;
  std::vector<double> sums_;
  std::vector<BlockSlopes> slopes_;  // per variable of the chunk: its running sums
};

}  // namespace zonaris::analysis::permutation

#endif
