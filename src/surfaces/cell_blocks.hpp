// Cells queued for a block summary. A driver stages each admitted cell (its
// weights and grid point, stage), and the block's slope chains run side by
// side when the block is full or the walk ends (blocks/slope_blocks.hpp); a
// caller that runs each cell's chain itself queues the operator instead
// (take). A cell whose chain succeeded and whose operator the block summary
// accepts is summarised with its block; any other cell is settled alone.
//
// BlockSummary gives kValues, the doubles it leaves per cell, accepts(slopes),
// which holds for every finite operator, and summarize(t, values);
// `write(c, values)` puts one cell's values in the driver's outputs. A staging
// driver's Outcome also gives alone(c, slopes), a cell summarised by itself
// from its operator (2 x n_ind), and fail(c, stage), the chain's stage that
// could not allocate its result.
//
// The block memory and the compact data are allocated once per call. When
// either cannot be, `ready` is false and the driver evaluates every cell
// alone; without the staging memory it runs each cell's chain itself and
// queues the operator: a shortage of memory changes the speed, never a
// result.
#ifndef ZONARIS_SRC_SURFACES_CELL_BLOCKS_HPP
#define ZONARIS_SRC_SURFACES_CELL_BLOCKS_HPP

#include "arrays.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"
#include "blocks/slope_blocks.hpp"

namespace zonaris::surfaces {

// The designs of a staging driver's cells: [1, x - x0, y - y0] on each
// cell's grid point, or [1, x, y], over the n_ind x 2 coordinates.
struct Designs {
  const double* coords = nullptr;  // none: the driver does not stage
  bool centred = true;
};

template <class BlockSummary>
class CellBlocks {
 public:
  // `summary` must have been made with `kernels`; false from its make leaves
  // the queue unready. A staging driver gives its designs, for the memory
  // that stage() needs.
  CellBlocks(const BlockSummary& summary, bool made, const blocks::Kernels& kernels, int n_ind,
             Designs staging = {}) noexcept
      : summary_(summary), cells_(kernels.cells), n_(widen(n_ind)) {
    const int limit = blocks::block_cells_limit();
    capacity_ = limit > 0 && limit < cells_ ? limit : cells_;
    if (!made) return;
    operators_.allocate(n_ * 2 * cells_);
    pairs_.reset(allocate_doubles(BlockSummary::kValues * cells_));
    if (!operators_ || !pairs_) {
      operators_.reset();
      pairs_.reset();
      return;
    }
    if (staging.coords != nullptr && chains_.allocate(kernels, staging.coords, n_, staging.centred))
      column_.reset(allocate_doubles(2 * n_));
  }

  bool ready() const noexcept { return static_cast<bool>(operators_); }

  // Stages cell c: kernel.fill(i, j, lane, stride) writes its weights into
  // the block, and (x0, y0) is its grid point (unread for a raw design).
  // Returns false when the cell must be evaluated alone (no staging memory,
  // or weights the kernel cannot give).
  template <class Kernel, class Outcome>
  bool stage(Index c, const Kernel& kernel, int i, int j, double x0, double y0,
             const Outcome& outcome) noexcept {
    if (!column_ || !kernel.fill(i, j, chains_.lane(used_), chains_.stride())) return false;
    chains_.stage(used_, x0, y0);
    queued_[used_++] = c;
    staged_ = true;
    if (used_ == capacity_) finish(outcome);
    return true;
  }

  // Settles every queued cell: the end of a staging driver's walk.
  template <class Outcome>
  void finish(const Outcome& outcome) noexcept {
    if (staged_) run_chains(outcome);
    flush([&](Index c, const double* values) { outcome.write(c, values); });
  }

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
    for (int b = 0; b < used_; ++b) {
      if (queued_[b] >= 0) write(queued_[b], pairs_.get() + BlockSummary::kValues * b);
    }
    used_ = 0;
  }

 private:
  // The staged cells' operators into the block; a cell whose inverse failed,
  // or whose operator the summary does not take, leaves the block (its lane
  // zero, its entry -1) and is settled here.
  template <class Outcome>
  void run_chains(const Outcome& outcome) noexcept {
    int failed[blocks::kMaxCells];
    bool finite[blocks::kMaxCells];
    double* t = operators_.get();
    const Index row = 2 * cells_;
    chains_.run(used_, t, failed, finite);
    staged_ = false;
    for (int b = 0; b < used_; ++b) {
      const Index c = queued_[b];
      if (failed[b] != 0) {
        outcome.fail(c, failed[b]);
      } else if (finite[b]) {
        continue;
      } else {
        double* slopes = column_.get();
        for (Index k = 0; k < n_; ++k) {
          slopes[2 * k] = t[row * k + 2 * b];
          slopes[2 * k + 1] = t[row * k + 2 * b + 1];
        }
        if (summary_.accepts(slopes)) continue;
        outcome.alone(c, slopes);
      }
      queued_[b] = -1;
      for (Index k = 0; k < n_; ++k) t[row * k + 2 * b] = t[row * k + 2 * b + 1] = 0.0;
    }
  }

  const BlockSummary& summary_;
  int cells_;
  int capacity_;
  Index n_;
  blocks::AlignedDoubles operators_;  // n_ind rows of 2 * cells_
  Owned pairs_;
  blocks::SlopeBlocks chains_;
  Owned column_;  // one cell's operator, 2 x n_ind; held only with the staging memory
  Index queued_[blocks::kMaxCells] = {};  // -1: a cell settled alone
  int used_ = 0;
  bool staged_ = false;  // the queued cells are staged, their chains still to run
};

}  // namespace zonaris::surfaces

#endif
