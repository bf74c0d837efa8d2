// Design matrices of the local regression: an intercept column and the two
// coordinate columns, centred on the grid point or raw.
#include "arrays.hpp"
#include "regression/regression.hpp"
#include "zonaris.h"

namespace zonaris::regression {

double* design_centred(const double* coords, int n_ind, double x0, double y0) noexcept {
  double* x = allocate_doubles(element_count(n_ind, 3));
  if (x == nullptr) return nullptr;
  const Index n = widen(n_ind);
  for (Index k = 0; k < n; ++k) {
    x[k] = 1.0;
    x[k + n] = coords[k] - x0;
    x[k + 2 * n] = coords[k + n] - y0;
  }
  return x;
}

double* design_raw(const double* coords, int n_ind) noexcept {
  double* x = allocate_doubles(element_count(n_ind, 3));
  if (x == nullptr) return nullptr;
  const Index n = widen(n_ind);
  for (Index k = 0; k < n; ++k) {
    x[k] = 1.0;
    x[k + n] = coords[k];
    x[k + 2 * n] = coords[k + n];
  }
  return x;
}

}  // namespace zonaris::regression

extern "C" {

double* calc_X(const double* coords, const int* n_ind, const double* x0, const double* y0) {
  return zonaris::regression::design_centred(coords, *n_ind, *x0, *y0);
}

double* calc_X_ps(const double* coords, const int* n_ind) {
  return zonaris::regression::design_raw(coords, *n_ind);
}

}  // extern "C"
