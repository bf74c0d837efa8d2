// Cells queued for one pass of a systemic map in passes over blocks of loci
// (genotypes/passes.hpp): the core's CellBlocks for sums carried from pass
// to pass. A cell's pair starts from what the earlier passes left in its
// magnitude and angle (from 0.0 in the first), takes this block's loci in
// order and goes back there; the last pass finishes it (the mean direction's
// division) and hands it to `write`. A sum over loci in ascending order from
// 0.0 is then the very sum of a single pass, to the bit.
#ifndef ZONARIS_SRC_ANALYSIS_SURFACES_PASS_QUEUE_HPP
#define ZONARIS_SRC_ANALYSIS_SURFACES_PASS_QUEUE_HPP

#include "arrays.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"
#include "systemic/block_summaries.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::surfaces {

// Which pass of how many a map is in.
struct Pass {
  bool first = true;
  bool last = true;
};

class PassQueue {
 public:
  // `summary` holds this pass's lists (made or shared: `made` false leaves
  // the queue unready).
  PassQueue(const systemic::ListBlocks& summary, bool made, const blocks::Kernels& kernels,
            int n_ind, const zna_surfaces& out, const Pass& pass) noexcept
      : summary_(summary), out_(out), pass_(pass), cells_(kernels.cells), n_(widen(n_ind)) {
    if (!made) return;
    operators_.allocate(n_ * 2 * cells_);
    pairs_.reset(allocate_doubles(2 * cells_));
    if (!operators_ || !pairs_) {
      operators_.reset();
      pairs_.reset();
    }
  }

  bool ready() const noexcept { return static_cast<bool>(operators_); }

  // Queues cell c with its operator (2 x n_ind); every cell is taken.
  template <class Write>
  bool take(Index c, const double* slopes, const Write& write) noexcept {
    double* t = operators_.get();
    const Index row = 2 * cells_;
    for (Index k = 0; k < n_; ++k) {
      t[row * k + 2 * used_] = slopes[2 * k];
      t[row * k + 2 * used_ + 1] = slopes[2 * k + 1];
    }
    queued_[used_++] = c;
    if (used_ == cells_) flush(write);
    return true;
  }

  // Sums this block's loci into the queued cells' pairs. The unused columns
  // of a short block get zero operators, whose sums are never read.
  template <class Write>
  void flush(const Write& write) noexcept {
    if (used_ == 0) return;
    double* t = operators_.get();
    const Index row = 2 * cells_;
    for (Index k = 0; k < n_; ++k) {
      for (Index e = 2 * used_; e < row; ++e) t[row * k + e] = 0.0;
    }
    double* pairs = pairs_.get();
    for (int b = 0; b < cells_; ++b) {
      const bool carried = b < used_ && !pass_.first;
      pairs[2 * b] = carried ? out_.magnitude[queued_[b]] : 0.0;
      pairs[2 * b + 1] = carried ? out_.angle[queued_[b]] : 0.0;
    }
    summary_.accumulate(t, pairs, pass_.last);
    for (int b = 0; b < used_; ++b) {
      if (pass_.last) {
        write(queued_[b], pairs + 2 * b);
      } else {
        out_.magnitude[queued_[b]] = pairs[2 * b];
        out_.angle[queued_[b]] = pairs[2 * b + 1];
      }
    }
    used_ = 0;
  }

 private:
  const systemic::ListBlocks& summary_;
  const zna_surfaces& out_;
  Pass pass_;
  int cells_;
  Index n_;
  blocks::AlignedDoubles operators_;  // n_ind rows of 2 * cells_
  Owned pairs_;
  Index queued_[blocks::kMaxCells] = {};
  int used_ = 0;
};

}  // namespace zonaris::analysis::surfaces

#endif
