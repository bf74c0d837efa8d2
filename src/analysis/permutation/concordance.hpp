// The concordance null: is there a place where the loci change together? A
// barrier moves every locus at one place; isolation by distance moves
// unlinked loci independently. Each block of loci (a locus, a trait, or a run
// of linked loci) keeps its own map of noise-scaled magnitudes, and replicate
// k displaces each block's map on its own (torus.hpp), so that only the
// alignment between blocks is broken.
//
// The fit, once per test: b_B(c) = Σ_{l∈B} ns_l(c) at every tested cell,
// with ns_l(c) = Σ_{v∈l} magnitude_v(c) / Σ_{v∈l} σ_v sqrt(‖r_x,v‖² +
// ‖r_y,v‖²) (surfaces/noise.hpp; a locus of scale 0 adds 0). The statistic of
// a cell is Σ_B b_B, of the observed maps or of the displaced ones.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_CONCORDANCE_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_CONCORDANCE_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/description.hpp"
#include "analysis/permutation/operators.hpp"
#include "analysis/permutation/replicates.hpp"
#include "analysis/run/tiles.hpp"

namespace zonaris::analysis::permutation {

// Each locus's (or trait's) block, numbered 0, 1, ... in order, from the
// caller's labels (NULL: one block per locus). Equal labels form a block,
// which must be a run of consecutive loci; refuses `locus_blocks` naming the
// first locus out of its run, and fewer than two blocks.
std::vector<int> blocks_of_loci(const Description& analysis, const int* labels);

// The blocks' maps b_B at the tested cells, [B * family + e].
class ConcordanceMaps {
 public:
  // Fitted over the tiles of `threads` (each cell alone, so any split gives
  // the same bits); throws std::bad_alloc.
  ConcordanceMaps(const Description& analysis, const OperatorSource& operators,
                  const std::vector<Cell>& family, const std::vector<int>& block_of_locus,
                  const run::Settings& threads);

  std::size_t blocks() const noexcept { return blocks_; }
  std::size_t cells() const noexcept { return cells_; }
  const double* block(std::size_t b) const noexcept { return values_.data() + b * cells_; }

 private:
  std::size_t blocks_;
  std::size_t cells_;
  std::vector<double> values_;
};

class ConcordanceNull final : public ReplicateSource {
 public:
  // family: the tested cells in cell order on the n_x x n_y grid (at most
  // kTorusMaxCells cells), those the maps hold.
  ConcordanceNull(const ConcordanceMaps& maps, const std::vector<Cell>& family, int n_x, int n_y,
                  std::uint64_t seed);

  std::unique_ptr<TileReplicates> worker() const override;
  std::size_t bytes_per_cell() const noexcept override { return sizeof(double); }

 private:
  class Worker;
  const ConcordanceMaps& maps_;
  const std::vector<Cell>& family_;
  const int n_x_, n_y_;
  const std::uint64_t seed_;
  std::vector<std::int32_t> tested_;  // per grid cell: its index in the family, or -1
};

}  // namespace zonaris::analysis::permutation

#endif
