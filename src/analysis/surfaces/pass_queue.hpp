// Cells queued for one pass of a systemic map in passes over blocks of loci
// (genotypes/passes.hpp): the core's CellBlocks over sums carried from pass
// to pass. A cell's pair starts from what the earlier passes left in its
// magnitude and angle (from 0.0 in the first), takes this block's loci in
// order and goes back there; the last pass finishes it (the mean direction's
// division) and hands it to the map's `write`. A sum over loci in ascending
// order from 0.0 is then the very sum of a single pass, to the bit.
#ifndef ZONARIS_SRC_ANALYSIS_SURFACES_PASS_QUEUE_HPP
#define ZONARIS_SRC_ANALYSIS_SURFACES_PASS_QUEUE_HPP

#include "arrays.hpp"
#include "blocks/blocks.hpp"
#include "surfaces/cell_blocks.hpp"
#include "systemic/block_summaries.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::surfaces {

// Which pass of how many a map is in.
struct Pass {
  bool first = true;
  bool last = true;
};

// The block summary of a pass: this pass's lists summed on from each queued
// cell's carried pair. CellBlocks summarises its cells in the order they were
// queued, so the cells recorded by `queue` since the last block are the
// block's, in its columns' order.
class CarriedSums {
 public:
  static constexpr int kValues = 2;
  CarriedSums(const systemic::ListBlocks& lists, int cells, const zna_surfaces& out,
              const Pass& pass) noexcept
      : lists_(lists), cells_in_block_(cells), out_(out), pass_(pass) {}
  bool accepts(const double*) const noexcept { return true; }
  void queue(Index c) noexcept { cells_[queued_++] = c; }
  void summarize(const double* t, double* pairs) const noexcept {
    for (int b = 0; b < cells_in_block_; ++b) {
      const bool carried = b < queued_ && !pass_.first;
      pairs[2 * b] = carried ? out_.magnitude[cells_[b]] : 0.0;
      pairs[2 * b + 1] = carried ? out_.angle[cells_[b]] : 0.0;
    }
    lists_.accumulate(t, pairs, pass_.last);
    queued_ = 0;
  }

 private:
  const systemic::ListBlocks& lists_;
  int cells_in_block_;  // the kernels' block, which the pairs hold
  const zna_surfaces& out_;
  Pass pass_;
  Index cells_[blocks::kMaxCells] = {};
  mutable int queued_ = 0;  // cleared by the summary of their block
};

class PassQueue {
  // Before the last pass a cell's sums wait in its outputs.
  struct Store {
    const zna_surfaces& out;
    void operator()(Index c, const double* pair) const noexcept {
      out.magnitude[c] = pair[0];
      out.angle[c] = pair[1];
    }
  };

 public:
  // `summary` holds this pass's lists (made or shared: `made` false leaves
  // the queue unready).
  PassQueue(const systemic::ListBlocks& summary, bool made, const blocks::Kernels& kernels,
            int n_ind, const zna_surfaces& out, const Pass& pass) noexcept
      : sums_(summary, kernels.cells, out, pass), queue_(sums_, made, kernels, n_ind), out_(out),
        last_(pass.last) {}

  bool ready() const noexcept { return queue_.ready(); }

  // Queues cell c with its operator (2 x n_ind); every cell is taken once
  // the queue is ready.
  template <class Write>
  bool take(Index c, const double* slopes, const Write& write) noexcept {
    if (!ready()) return false;
    sums_.queue(c);
    return last_ ? queue_.take(c, slopes, write) : queue_.take(c, slopes, Store{out_});
  }

  template <class Write>
  void flush(const Write& write) noexcept {
    if (last_) {
      queue_.flush(write);
    } else {
      queue_.flush(Store{out_});
    }
  }

 private:
  CarriedSums sums_;
  zonaris::surfaces::CellBlocks<CarriedSums> queue_;
  const zna_surfaces& out_;
  bool last_;
};

}  // namespace zonaris::analysis::surfaces

#endif
