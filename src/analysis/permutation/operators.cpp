// Slope operators per cell and their interleaved blocks.
#include "analysis/permutation/operators.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "regression/regression.hpp"

namespace zonaris::analysis::permutation {

namespace {

// Writes n_ind (x, y) pairs to out only if the whole chain succeeds. A null x or w, as a failed
// stage before this leaves it, returns 1; otherwise the chain's own failure code is passed on.
int copy_chain(const double* x, const double* w, int n_ind, double* out) noexcept {
  if (x == nullptr || w == nullptr) return 1;
  regression::SlopeChain chain;
  const int failed = regression::run_slope_chain(x, w, n_ind, chain);
  if (failed != 0) return failed;
  std::memcpy(out, chain.slopes.get(), 2 * static_cast<std::size_t>(n_ind) * sizeof(double));
  return 0;
}

}  // namespace

// Both arrays are owned, so each is released whichever way copy_chain returns, and null results
// are left for it to detect.
int GaussianOperators::slopes(const Cell& cell, double* out) const noexcept {
  const double x0 = grid_x_[cell.i];
  const double y0 = grid_y_[cell.j];
  const Owned x(regression::design_centred(coords_, n_ind_, x0, y0));
  const Owned w(regression::weights_gaussian(coords_, n_ind_, x0, y0, bandwidth_));
  return copy_chain(x.get(), w.get(), n_ind_, out);
}

int AdaptiveOperators::slopes(const Cell& cell, double* out) const noexcept {
  const Owned x(regression::design_centred(kernel_.coords, kernel_.n_ind, kernel_.grid_x[cell.i],
                                           kernel_.grid_y[cell.j]));
  // Finding the cell's bandwidth allocates; a failure there is the weights'
  // stage, as a failed allocation of the weights themselves would be.
  double* weights = nullptr;
  // slopes is noexcept, so an allocation failure escaping from here would terminate the program
  // instead of reaching build as a code.
  try {
    weights = kernel_.weights(cell.i, cell.j);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  const Owned w(weights);
  return copy_chain(x.get(), w.get(), kernel_.n_ind, out);
}

// The weights come from the distance matrix by the cell's grid indices; the coordinates enter only
// through the design, centred on the cell or raw.
int DistanceOperators::slopes(const Cell& cell, double* out) const noexcept {
  const Owned x(centred_
                    ? regression::design_centred(coords_, n_ind_, grid_x_[cell.i], grid_y_[cell.j])
                    : regression::design_raw(coords_, n_ind_));
  const Owned w(regression::weights_distance(dist_, n_ind_, cell.i, cell.j, bandwidth_, n_x_));
  return copy_chain(x.get(), w.get(), n_ind_, out);
}

int TileOperators::build(const OperatorSource& source, const Cell* cells, std::size_t count,
                         const blocks::Kernels& kernels) {
  const auto n = static_cast<std::size_t>(std::max(source.n_ind(), 0));
  const int limit = blocks::block_cells_limit();
  lanes_ = static_cast<std::size_t>(kernels.cells);
  // A limit below the kernels' width puts fewer cells in a block, but the stride stays lanes_.
  // With 8 lanes and a limit of 3, cell 7 goes to block 2, lane 1, and its pair for location 5
  // stands at 82 and 83.
  per_block_ = limit > 0 && limit < kernels.cells ? static_cast<std::size_t>(limit) : lanes_;
  cells_ = count;
  block_size_ = 2 * lanes_ * n;
  const std::size_t blocks = (count + per_block_ - 1) / per_block_;
  const std::size_t doubles = blocks * block_size_;
  // The buffer only grows, so smaller tiles reuse it. The capacity is zeroed first so that a
  // failed allocation does not leave the old size claimed.
  if (capacity_ < doubles) {
    capacity_ = 0;
    if (!values_.allocate(static_cast<Index>(doubles))) throw std::bad_alloc();
    capacity_ = doubles;
  }
  // Clears the tile before and leaves the lanes without a cell at zero.
  std::fill(values_.get(), values_.get() + doubles, 0.0);
  finite_.assign(blocks, 1);
  scratch_.resize(2 * n);
  for (std::size_t e = 0; e < count; ++e) {
    const int failed = source.slopes(cells[e], scratch_.data());
    // The blocks are only partly filled at this point, so a non-zero return means the tile must
    // not be evaluated.
    if (failed != 0) return failed;
    const std::size_t b = e / per_block_;
    const std::size_t lane = e % per_block_;
    double* block = values_.get() + b * block_size_;
    for (std::size_t k = 0; k < n; ++k) {
      const double sx = scratch_[2 * k];
      const double sy = scratch_[2 * k + 1];
      block[2 * (lanes_ * k + lane)] = sx;
      block[2 * (lanes_ * k + lane) + 1] = sy;
      // One non-finite entry marks the whole block, since its cells pass through the kernels
      // together.
      if (!std::isfinite(sx) || !std::isfinite(sy)) finite_[b] = 0;
    }
  }
  return 0;
}

// Undoes the interleaving for one cell, stepping 2 * lanes_ doubles per location; n_ind must not
// exceed the count the tile was built with.
void TileOperators::cell(std::size_t e, std::size_t n_ind, double* out) const noexcept {
  const double* from = block(e / per_block_) + 2 * (e % per_block_);
  for (std::size_t k = 0; k < n_ind; ++k) {
    out[2 * k] = from[2 * lanes_ * k];
    out[2 * k + 1] = from[2 * lanes_ * k + 1];
  }
}

}  // namespace zonaris::analysis::permutation
