// The slope chains of a block of cells (slope_blocks.hpp).
#include "blocks/slope_blocks.hpp"

#include "matrix/matrix.hpp"

namespace zonaris::blocks {

bool SlopeBlocks::allocate(const Kernels& kernels, const double* coords, Index n_ind,
                           bool centred) noexcept {
  kernels_ = &kernels;
  coords_ = coords;
  n_ = n_ind;
  centred_ = centred;
  return n_ind >= 0 && weights_.allocate(n_ind * kernels.cells);
}

void SlopeBlocks::zero_lane(int lane) noexcept {
  const Index cells = kernels_->cells;
  double* row = weights_.get() + lane;
  for (Index k = 0; k < n_; ++k, row += cells) *row = 0.0;
}

void SlopeBlocks::run(int used, double* t, int* failed, bool* finite) noexcept {
  const int cells = kernels_->cells;
  // The kernels read the grid points as two rows of `cells`.
  double origin[2 * kMaxCells];
  for (int b = 0; b < cells; ++b) {
    origin[b] = b < used ? origin_[b] : 0.0;
    origin[cells + b] = b < used ? origin_[kMaxCells + b] : 0.0;
  }
  const double* design = centred_ ? origin : nullptr;
  // Lanes of no cell get zero weights rather than an earlier block's or
  // none: their sums are never inverted.
  for (int b = used; b < cells; ++b) zero_lane(b);
  kernels_->gram(weights_.get(), coords_, n_, design, sums_);
  // Rows 1 and 2 of each inverse, as the chain's slopes read them.
  const int taken[6] = {1, 4, 7, 2, 5, 8};
  for (int b = 0; b < cells; ++b) {
    failed[b] = 0;
    Owned z;
    if (b < used) {
      double m[9];
      for (int e = 0; e < 9; ++e) m[e] = sums_[e * cells + b];
      z.reset(matrix::inverse(m, 3, 3));
      if (!z) failed[b] = 4;
    }
    for (int e = 0; e < 6; ++e) inverse_[e * cells + b] = z ? z.get()[taken[e]] : 0.0;
  }
  kernels_->slope_rows(weights_.get(), coords_, n_, design, inverse_, t, probe_);
  for (int b = 0; b < cells; ++b) finite[b] = probe_[b] == 0.0;
}

}  // namespace zonaris::blocks
