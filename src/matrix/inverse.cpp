// Gauss-Jordan inversion.
//
// The steps are fixed by the interface, not chosen for stability: rows are
// exchanged only on an exactly zero pivot (no search for the largest), the
// caller's matrix is the working storage, and a singular matrix yields the
// identity instead of an error. Every row update runs over all n columns, also
// where the elements are known to be zero, so that NaN and infinities spread
// exactly as the plain algorithm spreads them.
#include "arrays.hpp"
#include "matrix/matrix.hpp"
#include "zonaris.h"

namespace zonaris::matrix {

namespace {

void set_identity(double* z, Index n) noexcept {
  for (Index c = 0; c < n; ++c) {
    for (Index r = 0; r < n; ++r) z[r + n * c] = r == c ? 1.0 : 0.0;
  }
}

// Row f becomes row j divided by p, row j becomes the old row f (or row j is
// only divided when f == j), in a and z alike.
void exchange_and_scale(double* a, double* z, Index n, Index j, Index f, double p) noexcept {
  for (Index c = 0; c < n; ++c) {
    const double a_j = a[j + n * c];
    const double z_j = z[j + n * c];
    a[j + n * c] = a[f + n * c] / p;
    z[j + n * c] = z[f + n * c] / p;
    if (f != j) {
      a[f + n * c] = a_j;
      z[f + n * c] = z_j;
    }
  }
}

// Row r -= row p times a(r, p_col), the factor read before the row changes.
void eliminate(double* a, double* z, Index n, Index r, Index p, Index p_col) noexcept {
  const double m = a[r + n * p_col];
  for (Index c = 0; c < n; ++c) {
    a[r + n * c] = a[r + n * c] - a[p + n * c] * m;
    z[r + n * c] = z[r + n * c] - z[p + n * c] * m;
  }
}

}  // namespace

double* inverse(double* a, int rows, int cols) noexcept {
  if (rows != cols) return nullptr;
  const Index n = widen(rows);
  double* z = allocate_doubles(element_count(rows, cols));
  if (z == nullptr || n == 0) return z;  // an empty matrix: nothing of a is touched
  set_identity(z, n);

  for (Index j = 0; j + 1 < n; ++j) {
    Index f = j;
    // "Zero" is an exact comparison: -0.0 is zero, NaN never is.
    while (f < n && a[f + n * j] == 0.0) ++f;
    if (f == n) {
      set_identity(z, n);
      return z;
    }
    exchange_and_scale(a, z, n, j, f, a[f + n * j]);
    for (Index r = j + 1; r < n; ++r) eliminate(a, z, n, r, j, j);
  }

  // The last pivot is divided without a row exchange, and its element is set
  // to exactly 1.0 rather than computed as e / e.
  const Index last = n - 1;
  const double e = a[last + n * last];
  if (e == 0.0) {
    set_identity(z, n);
    return z;
  }
  a[last + n * last] = 1.0;
  for (Index c = 0; c < n; ++c) z[last + n * c] = z[last + n * c] / e;

  for (Index p = last; p >= 1; --p) {
    for (Index r = 0; r < p; ++r) eliminate(a, z, n, r, p, p);
  }
  return z;
}

}  // namespace zonaris::matrix

extern "C" double* inverse(double* a, const int* rows, const int* cols) {
  return zonaris::matrix::inverse(a, *rows, *cols);
}
