// The walk shared by every grid driver, and the kernels that give a cell its
// weights.
#ifndef ZONARIS_SRC_SURFACES_WALK_HPP
#define ZONARIS_SRC_SURFACES_WALK_HPP

#include "arrays.hpp"
#include "regression/regression.hpp"

namespace zonaris::surfaces {

// Visits every cell with the x index i outermost and the y index j innermost,
// passing the cell index c = i + n_x*j. An empty grid visits nothing.
template <class Visit>
void walk_grid(int n_x, int n_y, Visit&& visit) noexcept {
  if (n_x <= 0 || n_y <= 0) return;
  for (int i = 0; i < n_x; ++i) {
    for (int j = 0; j < n_y; ++j) visit(i, j, widen(i) + widen(n_x) * widen(j));
  }
}

// Only exactly 1.0 admits a cell: 0.5, NaN or the double next to 1.0 do not.
inline bool admitted(const double* mask, Index c) noexcept { return mask[c] == 1.0; }

// Gaussian weights around the cell's grid point.
struct GaussianKernel {
  const double* coords;
  int n_ind;
  const double* grid_x;
  const double* grid_y;
  double bandwidth;

  double* weights(int i, int j) const noexcept {
    return regression::weights_gaussian(coords, n_ind, grid_x[i], grid_y[j], bandwidth);
  }
  // The same into w[k * stride]; false where weights() would give null for
  // a reason other than memory.
  bool fill(int i, int j, double* w, Index stride) const noexcept {
    regression::fill_weights_gaussian(w, stride, coords, n_ind, grid_x[i], grid_y[j], bandwidth);
    return true;
  }
};

// Exponential weights from the caller's distances to the cell.
struct DistanceKernel {
  const double* dist;
  int n_ind;
  int n_x;
  double bandwidth;

  double* weights(int i, int j) const noexcept {
    return regression::weights_distance(dist, n_ind, i, j, bandwidth, n_x);
  }
  bool fill(int i, int j, double* w, Index stride) const noexcept {
    return regression::fill_weights_distance(w, stride, dist, n_ind, i, j, bandwidth, n_x);
  }
};

}  // namespace zonaris::surfaces

#endif
