// The slope chains of a block of cells (slope_blocks.hpp).
#include "blocks/slope_blocks.hpp"

#include "matrix/matrix.hpp"
#include "regression/regression.hpp"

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

// Lane b's chain run alone, its operator into the lane; the chain's failed
// stage, or 0.
int SlopeBlocks::run_alone(int b, double* t) noexcept {
  const Index cells = kernels_->cells;
  const Owned w(allocate_doubles(n_));
  const Owned x(centred_ ? regression::design_centred(coords_, static_cast<int>(n_), origin_[b],
                                                      origin_[kMaxCells + b])
                         : regression::design_raw(coords_, static_cast<int>(n_)));
  if (!w || !x) return 1;
  for (Index k = 0; k < n_; ++k) w.get()[k] = lane(b)[k * cells];
  regression::SlopeChain chain;
  const int stage = regression::run_slope_chain(x.get(), w.get(), static_cast<int>(n_), chain);
  if (stage != 0) return stage;
  for (Index k = 0; k < n_; ++k) {
    t[2 * cells * k + 2 * b] = chain.slopes.get()[2 * k];
    t[2 * cells * k + 2 * b + 1] = chain.slopes.get()[2 * k + 1];
  }
  return 0;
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
  for (int b = 0; b < cells; ++b) {
    finite[b] = probe_[b] == 0.0;
    // Where no NaN arises, the order of an operation's operands cannot
    // change its result. Where two NaNs meet, the first operand's is kept,
    // and the compiler orders a commutative operation's operands as it
    // likes: an operator with a NaN or an infinity is the chain's alone, run
    // again, so that even its NaNs have the chain's bits.
    if (b < used && failed[b] == 0 && !finite[b]) failed[b] = run_alone(b, t);
  }
}

}  // namespace zonaris::blocks
