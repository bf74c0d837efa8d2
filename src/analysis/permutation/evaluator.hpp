// The statistic of every cell of a tile under one permutation: the permuted
// observations of each chunk of variables summed by the core's block kernels
// over each block of operators, the magnitudes added up in the grid drivers'
// order.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_EVALUATOR_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_EVALUATOR_HPP

#include <cstdint>
#include <vector>

#include "analysis/permutation/operators.hpp"
#include "analysis/permutation/terms.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::analysis::permutation {

class Evaluator {
 public:
  // `kernels` must be those the tiles are built for.
  Evaluator(const Terms& terms, const blocks::Kernels& kernels);

  // statistic[e] for the tile's cells e = 0 .. tile.cells() - 1 under the
  // permutation `source` (source[location] = individual).
  void evaluate(const TileOperators& tile, const int* source, double* statistic);

  // Each variable's magnitude on its own, at [v * tile.cells() + e], under
  // the permutation `source`: what the concordance null adds up per locus.
  void magnitudes(const TileOperators& tile, const int* source, double* out);

 private:
  // The kernels' rows of the chunk just built over block b into out_; false
  // for traits over a block with a non-finite operator entry, which the
  // kernels cannot take (missing_magnitude then gives each cell's value).
  bool kernel_rows(const TileOperators& tile, std::size_t b);
  // Trait v at lane c of such a block: the sums skip the missing values, as
  // the drivers' cell-by-cell summary does.
  double missing_magnitude(const double* block, std::size_t lanes, std::size_t v, std::size_t c,
                           const int* source) const noexcept;

  const Terms& terms_;
  const blocks::Kernels& kernels_;
  Chunk chunk_;
  blocks::AlignedDoubles out_;  // the kernels' rows, one per variable of a chunk
  std::vector<std::uint32_t> cursors_;
  std::vector<double> sums_;
};

}  // namespace zonaris::analysis::permutation

#endif
