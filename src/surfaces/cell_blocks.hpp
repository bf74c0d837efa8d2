// Cells queued for a block summary. A driver runs each admitted cell's slope
// chain as before; a cell whose chain succeeded and whose operator the block
// summary accepts is queued here, and its outputs are written when its block
// is full or the walk ends. Any other cell is evaluated alone.
//
// BlockSummary gives kValues, the doubles it leaves per cell, accepts(slopes)
// and summarize(t, values); `write(c, values)` puts one cell's values in the
// driver's outputs.
//
// The block memory and the compact data are allocated once per call. When
// either cannot be, `ready` is false and the driver evaluates every cell
// alone: a shortage of memory changes the speed, never a result.
#ifndef ZONARIS_SRC_SURFACES_CELL_BLOCKS_HPP
#define ZONARIS_SRC_SURFACES_CELL_BLOCKS_HPP

#include "arrays.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::surfaces {

template <class BlockSummary>
class CellBlocks {
 public:
  // `summary` must have been made with `kernels`; false from its make leaves
  // the queue unready.
  CellBlocks(const BlockSummary& summary, bool made, const blocks::Kernels& kernels,
             int n_ind) noexcept
      : summary_(summary), cells_(kernels.cells), n_(widen(n_ind)) {
    const int limit = blocks::block_cells_limit();
    capacity_ = limit > 0 && limit < cells_ ? limit : cells_;
    if (!made) return;
    operators_.allocate(n_ * 2 * cells_);
    pairs_.reset(allocate_doubles(BlockSummary::kValues * cells_));
    if (!operators_ || !pairs_) {
      operators_.reset();
      pairs_.reset();
    }
  }

  bool ready() const noexcept { return static_cast<bool>(operators_); }

  // Queues cell c with its operator (2 x n_ind), or returns false when the
  // cell must be evaluated alone.
  template <class Write>
  bool take(Index c, const double* slopes, const Write& write) noexcept {
    if (!ready() || !summary_.accepts(slopes)) return false;
    double* t = operators_.get();
    const Index row = 2 * cells_;
    for (Index k = 0; k < n_; ++k) {
      t[row * k + 2 * used_] = slopes[2 * k];
      t[row * k + 2 * used_ + 1] = slopes[2 * k + 1];
    }
    queued_[used_++] = c;
    if (used_ == capacity_) flush(write);
    return true;
  }

  // Writes the outputs of the queued cells. The unused columns of a short
  // block get zero operators, whose sums are all finite and never read.
  template <class Write>
  void flush(const Write& write) noexcept {
    if (used_ == 0) return;
    double* t = operators_.get();
    const Index row = 2 * cells_;
    for (Index k = 0; k < n_; ++k) {
      for (Index e = 2 * used_; e < row; ++e) t[row * k + e] = 0.0;
    }
    summary_.summarize(t, pairs_.get());
    for (int b = 0; b < used_; ++b) write(queued_[b], pairs_.get() + BlockSummary::kValues * b);
    used_ = 0;
  }

 private:
  const BlockSummary& summary_;
  int cells_;
  int capacity_;
  Index n_;
  blocks::AlignedDoubles operators_;  // n_ind rows of 2 * cells_
  Owned pairs_;
  Index queued_[blocks::kMaxCells] = {};
  int used_ = 0;
};

}  // namespace zonaris::surfaces

#endif
