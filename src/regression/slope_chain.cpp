// The slope chain: from a cell's design matrix X and weights W to the slope
// operator S = rows 1 and 2 of (X^T W X)^-1 X^T W.
//
// A stage fails only when its result could not be allocated. A value test
// (such as "first element is -1.0") would report valid operators as failures:
// three individuals on a unit lattice give an S whose first entry is -1.0.
// Testing only for absence also means that with n_ind = 0 nothing is read from
// the zero-length arrays.
#include "matrix/matrix.hpp"
#include "regression/regression.hpp"

namespace zonaris::regression {

namespace {

// M = P X, the same nine sums as the general product (each from 0.0 over
// ascending k, every product rounded before it is added), but carried side by
// side in one pass: written one element after another, each sum is a chain of
// dependent additions that leaves the adder waiting.
double* gram(const double* p, const double* x, int n_ind) noexcept {
  double* m = allocate_doubles(9);
  if (m == nullptr) return nullptr;
  const Index n = widen(n_ind);
  double sum[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (Index k = 0; k < n; ++k) {
    for (Index j = 0; j < 3; ++j) {
      const double xkj = x[k + n * j];
      for (Index i = 0; i < 3; ++i) sum[i + 3 * j] += p[i + 3 * k] * xkj;
    }
  }
  for (Index e = 0; e < 9; ++e) m[e] = sum[e];
  return m;
}

// P = X^T diag(W) for the three columns of X, as the general product forms
// it (each element one rounded product), without its loops over a runtime
// column count.
double* weighted_transpose(const double* x, const double* w, int n_ind) noexcept {
  double* p = allocate_doubles(element_count(3, n_ind));
  if (p == nullptr) return nullptr;
  const Index n = widen(n_ind);
  for (Index k = 0; k < n; ++k) {
    p[3 * k] = w[k] * x[k];
    p[3 * k + 1] = w[k] * x[k + n];
    p[3 * k + 2] = w[k] * x[k + 2 * n];
  }
  return p;
}

// S = rows 1 and 2 of M^-1 P, each element the general product's sum from
// 0.0 over the three terms in order, written out.
double* slopes_of(const double* inv, const double* p, int n_ind) noexcept {
  double* s = allocate_doubles(element_count(2, n_ind));
  if (s == nullptr) return nullptr;
  const Index n = widen(n_ind);
  const double a10 = inv[1], a11 = inv[4], a12 = inv[7];
  const double a20 = inv[2], a21 = inv[5], a22 = inv[8];
  for (Index j = 0; j < n; ++j) {
    const double b0 = p[3 * j], b1 = p[3 * j + 1], b2 = p[3 * j + 2];
    s[2 * j] = ((0.0 + a10 * b0) + a11 * b1) + a12 * b2;
    s[2 * j + 1] = ((0.0 + a20 * b0) + a21 * b1) + a22 * b2;
  }
  return s;
}

}  // namespace

int run_slope_chain(const double* x, const double* w, int n_ind, SlopeChain& chain) noexcept {
  constexpr int kColumns = 3;
  if (x == nullptr || w == nullptr) return 1;

  chain.xtw.reset(weighted_transpose(x, w, n_ind));
  if (!chain.xtw) return 2;

  chain.xtwx.reset(gram(chain.xtw.get(), x, n_ind));
  if (!chain.xtwx) return 3;

  chain.xtwx_inv.reset(matrix::inverse(chain.xtwx.get(), kColumns, kColumns));
  if (!chain.xtwx_inv) return 4;

  chain.slopes.reset(slopes_of(chain.xtwx_inv.get(), chain.xtw.get(), n_ind));
  if (!chain.slopes) return 5;
  return 0;
}

}  // namespace zonaris::regression
