// Kernel weights of the individuals around one grid point. Weights are not
// normalised; far individuals underflow to exactly 0.0, which the slope chain
// handles (a singular X^T W X yields the identity).
#include <cmath>

#include "arrays.hpp"
#include "regression/regression.hpp"
#include "zonaris.h"

namespace zonaris::regression {

namespace {

// Exponents a run at a time: formed in a loop of their own, which the
// compiler vectorises (each element the same operations; the division is
// most of their cost), then exp of each into w[k * stride].
constexpr Index kRun = 64;

template <class Exponent>
void fill_exp(double* w, Index stride, Index n, const Exponent& exponent) noexcept {
  double e[kRun];
  for (Index k0 = 0; k0 < n; k0 += kRun) {
    const Index count = n - k0 < kRun ? n - k0 : kRun;
    for (Index k = 0; k < count; ++k) e[k] = exponent(k0 + k);
    for (Index k = 0; k < count; ++k) w[(k0 + k) * stride] = std::exp(e[k]);
  }
}

}  // namespace

void fill_weights_gaussian(double* w, Index stride, const double* coords, int n_ind, double x0,
                           double y0, double bandwidth) noexcept {
  const Index n = widen(n_ind);
  // 2h^2 written as (h + h) * h, and the exponent as (-s) / q: these are the
  // roundings the published surfaces were computed with.
  const double q = (bandwidth + bandwidth) * bandwidth;
  fill_exp(w, stride, n, [=](Index k) {
    const double dx = coords[k] - x0;
    const double dy = coords[k + n] - y0;
    const double s = dx * dx + dy * dy;
    return -s / q;
  });
}

double* weights_gaussian(const double* coords, int n_ind, double x0, double y0,
                         double bandwidth) noexcept {
  double* w = allocate_doubles(element_count(n_ind, 1));
  if (w != nullptr) fill_weights_gaussian(w, 1, coords, n_ind, x0, y0, bandwidth);
  return w;
}

bool fill_weights_distance(double* w, Index stride, const double* dist, int n_ind, int ix, int iy,
                           double bandwidth, int n_x) noexcept {
  const Index n = widen(n_ind);
  if (n <= 0) return true;  // nothing to read, and no offset to form
  // The cell's block starts at n_ind*ix + (n_ind*n_x)*iy; all three factors
  // are 32-bit, so (n_ind*n_x) is exact in 64 bits and only the last product
  // could overflow, for indices no grid can have.
  Index block = 0;
  if (__builtin_mul_overflow(n * widen(n_x), widen(iy), &block)) return false;
  const double* d = dist + (n * widen(ix) + block);
  fill_exp(w, stride, n, [=](Index k) { return -d[k] / bandwidth; });
  return true;
}

double* weights_distance(const double* dist, int n_ind, int ix, int iy, double bandwidth,
                         int n_x) noexcept {
  double* w = allocate_doubles(element_count(n_ind, 1));
  if (w != nullptr && !fill_weights_distance(w, 1, dist, n_ind, ix, iy, bandwidth, n_x)) {
    std::free(w);
    return nullptr;
  }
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
