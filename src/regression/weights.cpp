// Kernel weights of the individuals around one grid point. Weights are not
// normalised; far individuals underflow to exactly 0.0, which the slope chain
// handles (a singular X^T W X yields the identity).
#include <cmath>

#include "arrays.hpp"
#include "regression/regression.hpp"
#include "zonaris.h"

namespace zonaris::regression {

double* weights_gaussian(const double* coords, int n_ind, double x0, double y0,
                         double bandwidth) noexcept {
  double* w = allocate_doubles(element_count(n_ind, 1));
  if (w == nullptr) return nullptr;
  const Index n = widen(n_ind);
  // 2h^2 written as (h + h) * h, and the exponent as (-s) / q: these are the
  // roundings the published surfaces were computed with.
  const double q = (bandwidth + bandwidth) * bandwidth;
  for (Index k = 0; k < n; ++k) {
    const double dx = coords[k] - x0;
    const double dy = coords[k + n] - y0;
    const double s = dx * dx + dy * dy;
    w[k] = std::exp(-s / q);
  }
  return w;
}

double* weights_distance(const double* dist, int n_ind, int ix, int iy, double bandwidth,
                         int n_x) noexcept {
  double* w = allocate_doubles(element_count(n_ind, 1));
  if (w == nullptr) return nullptr;
  const Index n = widen(n_ind);
  // The cell's block starts at n_ind*ix + (n_ind*n_x)*iy; all three factors
  // are 32-bit, so (n_ind*n_x) is exact in 64 bits and only the last product
  // could overflow, for indices no grid can have.
  Index block = 0;
  if (n > 0 && __builtin_mul_overflow(n * widen(n_x), widen(iy), &block)) {
    std::free(w);
    return nullptr;
  }
  const Index offset = n * widen(ix) + block;
  for (Index k = 0; k < n; ++k) w[k] = std::exp(-dist[k + offset] / bandwidth);
  return w;
}

}  // namespace zonaris::regression

extern "C" {

double* calc_W(const double* coords, const int* n_ind, const double* x0, const double* y0,
               const double* bandwidth) {
  return zonaris::regression::weights_gaussian(coords, *n_ind, *x0, *y0, *bandwidth);
}

double* calc_W_rg(const double* dist, const int* n_ind, int ix, int iy, const double* bandwidth,
                  int n_x) {
  return zonaris::regression::weights_distance(dist, *n_ind, ix, iy, *bandwidth, n_x);
}

}  // extern "C"
