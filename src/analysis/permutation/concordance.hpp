// The concordance null: is there a place where the loci change together? A
// barrier moves every locus at one place; isolation by distance moves
// unlinked loci independently. Each block of loci (a locus, a trait, or a run
// of linked loci) keeps its own map, and replicate k displaces each block's
// map on its own (torus.hpp), so that only the alignment between blocks is
// broken.
//
// What moves is each variable's squared gradient less the noise the sampling
// adds at its cell, g_v(c) = magnitude_v(c)^2 - s_v(c)^2, with s_v(c) =
// σ_v sqrt(‖r_x,v‖² + ‖r_y,v‖²) (surfaces/noise.hpp); the cell that receives
// it adds its own noise back and divides by its own scale. A locus's value at
// c, its gradient taken from cell c',
//   u_l(c' -> c) = Σ_{v∈l} sqrt(max(g_v(c') + s_v(c)^2, 0)) / Σ_{v∈l} s_v(c)
// (0 where the denominator is 0: a locus monomorphic among the observed).
// Moving the noise-scaled magnitudes themselves would carry each cell's
// precision with them: where loci carry real gradients, every locus is large
// where the fit is precise, and well-sampled cells would look concordant.
// The statistic of a cell is Σ_B Σ_{l∈B} u_l, observed (c' = c, which is
// ns_l(c) up to rounding) or displaced.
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

// Each variable's g_v and s_v^2 at the tested cells, [v * family + e], and
// each locus's Σ_{v∈l} s_v, [l * family + e].
class ConcordanceMaps {
 public:
  // Fitted over the tiles of `threads` (each cell alone, so any split gives
  // the same bits); throws std::bad_alloc.
  ConcordanceMaps(const Description& analysis, const OperatorSource& operators,
                  const std::vector<Cell>& family, const std::vector<int>& block_of_locus,
                  const run::Settings& threads);

  std::size_t blocks() const noexcept { return block_loci_.size() - 1; }
  std::size_t cells() const noexcept { return cells_; }
  // The value of block b at cell `to`, its gradients taken from cell `from`.
  double value(std::size_t b, std::size_t from, std::size_t to) const noexcept;

  // Bytes the maps hold for `variables` and `loci` over `cells` tested cells.
  static std::size_t bytes(std::size_t variables, std::size_t loci, std::size_t cells) noexcept;

 private:
  std::size_t cells_;
  std::vector<std::size_t> block_loci_;       // block b: loci [block_loci_[b], block_loci_[b + 1])
  std::vector<std::size_t> locus_variables_;  // locus l: variables [.., ..[l + 1])
  std::vector<double> gradient_;              // g_v
  std::vector<double> noise_;                 // s_v^2
  std::vector<double> scale_;                 // Σ_{v∈l} s_v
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
