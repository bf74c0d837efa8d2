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

}  // namespace

int run_slope_chain(const double* x, const double* w, int n_ind, SlopeChain& chain) noexcept {
  constexpr int kColumns = 3;
  if (x == nullptr || w == nullptr) return 1;

  chain.xtw.reset(matrix::product_diag_transposed(x, n_ind, kColumns, w));
  if (!chain.xtw) return 2;

  chain.xtwx.reset(gram(chain.xtw.get(), x, n_ind));
  if (!chain.xtwx) return 3;

  chain.xtwx_inv.reset(matrix::inverse(chain.xtwx.get(), kColumns, kColumns));
  if (!chain.xtwx_inv) return 4;

  chain.slopes.reset(
      matrix::product_rows_1_2(chain.xtwx_inv.get(), kColumns, kColumns, chain.xtw.get(),
                               kColumns, n_ind));
  if (!chain.slopes) return 5;
  return 0;
}

}  // namespace zonaris::regression
