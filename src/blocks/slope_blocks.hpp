// The slope chains of a block of cells, side by side: each cell's weights,
// formed as for its chain alone (regression/regression.hpp), are written into
// one lane of the block, and the kernels form every cell's design and
// X^T W X and, after each cell's own 3 x 3 inverse, its slope operator,
// straight into the rows the block summaries read. Every value has the bits
// of the cell's chain (regression/slope_chain.cpp) run alone, on every
// kernel path. No memory is taken per cell but the inverse's, and an
// operator that is not finite is the chain's run alone (slope_blocks.cpp).
#ifndef ZONARIS_SRC_BLOCKS_SLOPE_BLOCKS_HPP
#define ZONARIS_SRC_BLOCKS_SLOPE_BLOCKS_HPP

#include "arrays.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::blocks {

class SlopeBlocks {
 public:
  // Blocks of `kernels`' size over the n_ind x 2 coordinates, whose designs
  // are centred on each cell's grid point or raw (design_centred and
  // design_raw); false (and nothing held) when the memory cannot be had.
  bool allocate(const Kernels& kernels, const double* coords, Index n_ind, bool centred) noexcept;
  bool ready() const noexcept { return static_cast<bool>(weights_); }

  // Lane b's weights: w[k * stride()] is individual k's.
  double* lane(int b) const noexcept { return weights_.get() + b; }
  Index stride() const noexcept { return kernels_->cells; }

  // Lane b's grid point (unread for raw designs), once its weights are in.
  void stage(int b, double x0, double y0) noexcept {
    origin_[b] = x0;
    origin_[kMaxCells + b] = y0;
  }

  // The slope operators (2 x n_ind, as the chain's S) of lanes 0 .. used - 1
  // into t, n_ind rows of 2 * cells doubles (blocks.hpp); the other lanes
  // get values of no cell. failed[b] is 0, or the chain's stage (1 to 5)
  // that could not allocate its result for lane b (whose lane is then of no
  // cell either); finite[b] tells whether every entry of lane b's operator
  // is finite.
  void run(int used, double* t, int* failed, bool* finite) noexcept;

 private:
  int run_alone(int b, double* t) noexcept;
  void zero_lane(int lane) noexcept;

  const Kernels* kernels_ = nullptr;
  const double* coords_ = nullptr;
  Index n_ = 0;
  bool centred_ = true;
  double origin_[2 * kMaxCells] = {};
  AlignedDoubles weights_;  // n_ind rows of cells
  double sums_[9 * kMaxCells] = {};
  double inverse_[6 * kMaxCells] = {};
  double probe_[kMaxCells] = {};
};

}  // namespace zonaris::blocks

#endif
