// Dense column-major matrix products.
//
// Every element is a sum started at +0.0 and accumulated in ascending k, each
// product rounded before it is added: results are compared bit for bit, so the
// order is part of the contract.
#include "arrays.hpp"
#include "matrix/matrix.hpp"
#include "zonaris.h"

namespace zonaris::matrix {

namespace {

void fill_zero(double* out, Index count) noexcept {
  for (Index e = 0; e < count; ++e) out[e] = 0.0;
}

}  // namespace

double* product(const double* a, int rows_a, int cols_a, const double* b, int rows_b,
                int cols_b) noexcept {
  if (cols_a < 0 || rows_b < 0) return nullptr;
  const Index count = element_count(rows_a, cols_b);
  double* out = allocate_doubles(count);
  if (out == nullptr) return nullptr;
  fill_zero(out, count);
  if (cols_a != rows_b) return out;

  const Index ra = widen(rows_a);
  const Index inner = widen(cols_a);
  for (Index i = 0; i < ra; ++i) {
    for (Index j = 0; j < widen(cols_b); ++j) {
      double sum = 0.0;
      for (Index k = 0; k < inner; ++k) sum += a[i + ra * k] * b[k + inner * j];
      out[i + ra * j] = sum;
    }
  }
  return out;
}

double* product_rows_1_2(const double* a, int rows_a, int cols_a, const double* b, int rows_b,
                         int cols_b) noexcept {
  if (rows_a < 0 || cols_a < 0 || rows_b < 0) return nullptr;
  const Index count = element_count(2, cols_b);
  double* out = allocate_doubles(count);
  if (out == nullptr) return nullptr;
  fill_zero(out, count);
  // Rows 1 and 2 of a must exist; a mismatched or short operand gives zeros
  // and nothing of a is read.
  if (cols_a != rows_b || rows_a < 3) return out;

  const Index ra = widen(rows_a);
  const Index inner = widen(cols_a);
  for (Index j = 0; j < widen(cols_b); ++j) {
    for (Index r = 0; r < 2; ++r) {
      double sum = 0.0;
      for (Index k = 0; k < inner; ++k) sum += a[(r + 1) + ra * k] * b[k + inner * j];
      out[r + 2 * j] = sum;
    }
  }
  return out;
}

double* product_diag_transposed(const double* x, int rows, int cols, const double* w) noexcept {
  const Index count = element_count(cols, rows);
  double* out = allocate_doubles(count);
  if (out == nullptr) return nullptr;
  const Index n = widen(rows);
  const Index m = widen(cols);
  for (Index k = 0; k < n; ++k) {
    for (Index c = 0; c < m; ++c) out[c + m * k] = w[k] * x[k + n * c];
  }
  return out;
}

}  // namespace zonaris::matrix

extern "C" {

double* produit(const double* a, const int* rows_a, const int* cols_a, const double* b,
                const int* rows_b, const int* cols_b) {
  return zonaris::matrix::product(a, *rows_a, *cols_a, b, *rows_b, *cols_b);
}

double* produit_restr(const double* a, const int* rows_a, const int* cols_a, const double* b,
                      const int* rows_b, const int* cols_b) {
  return zonaris::matrix::product_rows_1_2(a, *rows_a, *cols_a, b, *rows_b, *cols_b);
}

double* produit_diag_transp(const double* x, const int* rows, const int* cols, const double* w) {
  return zonaris::matrix::product_diag_transposed(x, *rows, *cols, w);
}

}  // extern "C"
