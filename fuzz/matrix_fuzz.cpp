// Matrix kernel: the three products and the inversion with arbitrary sizes
// (zero, negative, mismatched, huge where nothing is allocated because of it)
// and arbitrary values, against plain transcriptions of their definitions.
#include <cstdint>
#include <limits>

#include "support/checks.hpp"
#include "support/fuzz_input.hpp"
#include "zonaris.h"

namespace {

using namespace zonaris::fuzz;

// Results and operands stay small; a size that would need more is only used
// where the operation must neither allocate nor read because of it.
constexpr long long kMaxElements = 1 << 12;

// `huge` only for a size that no loop runs over unless the operands are read
// (an inner size, a stride): a huge outer size is a legal but long loop.
int matrix_size(Input& in, bool huge = false) {
  switch (in.pick(16)) {
    case 0: return std::numeric_limits<int>::min();
    case 1: return in.in_range(-3, -1);
    case 2: return huge ? std::numeric_limits<int>::max() : in.in_range(0, 9);
    default: return in.in_range(0, 9);
  }
}

void fill(Input& in, Doubles& m) {
  for (std::size_t e = 0; e < m.size(); ++e) m[e] = in.value();
}

// Operand storage: exactly rows x cols, or nothing when that is too large to
// hold (then the operation must not read it).
std::size_t operand_elements(int rows, int cols) {
  const std::size_t n = elements(rows, cols);
  return static_cast<long long>(n) <= kMaxElements ? n : 0;
}

bool too_large(int rows, int cols) {
  return rows > 0 && cols > 0 && static_cast<long long>(rows) * cols > kMaxElements;
}

bool any_negative(std::initializer_list<int> sizes) {
  for (int s : sizes) {
    if (s < 0) return true;
  }
  return false;
}

void plain_product(const double* a, int rows_a, int inner, const double* b, int cols_b,
                   int first_row, int out_rows, double* out) {
  for (long long j = 0; j < cols_b; ++j) {
    for (long long r = 0; r < out_rows; ++r) {
      double sum = 0.0;
      for (long long k = 0; k < inner; ++k) {
        const double term = a[(first_row + r) + rows_a * k] * b[k + inner * j];
        sum = sum + term;
      }
      out[r + out_rows * j] = sum;
    }
  }
}

void check_products(Input& in, bool restricted) {
  const int rows_a = matrix_size(in, restricted), cols_a = matrix_size(in, true);
  const int rows_b = matrix_size(in, true), cols_b = matrix_size(in);
  const bool matched = cols_a == rows_b && (!restricted || rows_a >= 3);
  const int out_rows = restricted ? 2 : rows_a;
  // Only a matched product reads its operands, and only a non-negative size
  // gives a result; skip what would read or allocate more than we hold.
  if (too_large(out_rows, cols_b) && !any_negative({rows_a, cols_a, rows_b, cols_b})) return;
  if (matched && cols_b > 0 && (too_large(rows_a, cols_a) || too_large(rows_b, cols_b))) return;

  Doubles a(operand_elements(rows_a, cols_a));
  Doubles b(operand_elements(rows_b, cols_b));
  fill(in, a);
  fill(in, b);
  const auto a_before = a.snapshot();
  const auto b_before = b.snapshot();
  if (!matched) {
    a.forbid_all();
    b.forbid_all();
  }

  const Result out(restricted
                       ? produit_restr(a.data(), &rows_a, &cols_a, b.data(), &rows_b, &cols_b)
                       : produit(a.data(), &rows_a, &cols_a, b.data(), &rows_b, &cols_b));
  a.allow_all();
  b.allow_all();
  a.expect_unchanged(a_before, "product: operand a written");
  b.expect_unchanged(b_before, "product: operand b written");

  if (any_negative({rows_a, cols_a, rows_b, cols_b})) {
    expect(out == nullptr, "product: a negative size must give NULL");
    return;
  }
  expect(out != nullptr, "product: non-negative sizes must give an array");
  const std::size_t count = elements(out_rows, cols_b);
  std::vector<double> expected(count, 0.0);
  if (matched) {
    plain_product(a.data(), rows_a, cols_a, b.data(), cols_b, restricted ? 1 : 0, out_rows,
                  expected.data());
  }
  expect_same(
      expected.data(), out.get(), count,
      restricted ? "produit_restr differs from rows 1 and 2 of a*b" : "produit differs from a*b");
}

void check_diag_transp(Input& in) {
  const int rows = matrix_size(in), cols = matrix_size(in);
  if (too_large(rows, cols)) return;
  Doubles x(operand_elements(rows, cols));
  Doubles w(operand_elements(rows, 1));
  fill(in, x);
  fill(in, w);
  const auto x_before = x.snapshot();
  const auto w_before = w.snapshot();
  if (cols <= 0) w.forbid_all();  // no element, so no weight to apply

  const Result out(produit_diag_transp(x.data(), &rows, &cols, w.data()));
  w.allow_all();
  x.expect_unchanged(x_before, "produit_diag_transp: x written");
  w.expect_unchanged(w_before, "produit_diag_transp: w written");
  if (rows < 0 || cols < 0) {
    expect(out == nullptr, "produit_diag_transp: a negative size must give NULL");
    return;
  }
  expect(out != nullptr, "produit_diag_transp: non-negative sizes must give an array");
  for (long long k = 0; k < rows; ++k) {
    for (long long c = 0; c < cols; ++c) {
      const double expected =
          w[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(k + rows * c)];
      expect_same(&expected, out.get() + (c + cols * k), 1,
                  "produit_diag_transp differs from x^T W");
    }
  }
}

// Gauss-Jordan as the interface describes it: exchange rows only on an
// exactly zero pivot, the identity for a singular matrix.
std::vector<double> plain_inverse(std::vector<double> a, long long n) {
  std::vector<double> z(static_cast<std::size_t>(n * n), 0.0);
  auto at = [n](std::vector<double>& m, long long r, long long c) -> double& {
    return m[static_cast<std::size_t>(r + n * c)];
  };
  auto identity = [&] {
    for (long long c = 0; c < n; ++c) {
      for (long long r = 0; r < n; ++r) at(z, r, c) = r == c ? 1.0 : 0.0;
    }
    return z;
  };
  identity();
  for (long long j = 0; j + 1 < n; ++j) {
    long long f = j;
    while (f < n && at(a, f, j) == 0.0) ++f;
    if (f == n) return identity();
    const double p = at(a, f, j);
    for (long long c = 0; c < n; ++c) {
      const double a_j = at(a, j, c), z_j = at(z, j, c);
      at(a, j, c) = at(a, f, c) / p;
      at(z, j, c) = at(z, f, c) / p;
      if (f != j) {
        at(a, f, c) = a_j;
        at(z, f, c) = z_j;
      }
    }
    for (long long r = j + 1; r < n; ++r) {
      const double m = at(a, r, j);
      for (long long c = 0; c < n; ++c) {
        const double da = at(a, j, c) * m, dz = at(z, j, c) * m;
        at(a, r, c) = at(a, r, c) - da;
        at(z, r, c) = at(z, r, c) - dz;
      }
    }
  }
  const double e = at(a, n - 1, n - 1);
  if (e == 0.0) return identity();
  at(a, n - 1, n - 1) = 1.0;
  for (long long c = 0; c < n; ++c) at(z, n - 1, c) = at(z, n - 1, c) / e;
  for (long long p = n - 1; p >= 1; --p) {
    for (long long r = 0; r < p; ++r) {
      const double m = at(a, r, p);
      for (long long c = 0; c < n; ++c) {
        const double da = at(a, p, c) * m, dz = at(z, p, c) * m;
        at(a, r, c) = at(a, r, c) - da;
        at(z, r, c) = at(z, r, c) - dz;
      }
    }
  }
  return z;
}

void check_inverse(Input& in) {
  const bool square = in.chance(80);
  const int rows = square && in.chance(85) ? in.in_range(1, 6) : matrix_size(in, true);
  const int cols = square ? rows : matrix_size(in, true);
  const bool inverted = rows == cols && rows > 0;
  if (inverted && too_large(rows, cols)) return;
  // A matrix that is not inverted gets a few elements all the same, which
  // must come back untouched.
  Doubles a(inverted ? elements(rows, cols) : 4);
  for (std::size_t e = 0; e < a.size(); ++e) {
    // Exact zeros are what steer the pivoting, so they come often.
    a[e] = in.chance(25) ? 0.0 : in.value();
  }
  const auto before = a.snapshot();

  const Result z(inverse(a.data(), &rows, &cols));
  if (rows != cols || rows < 0) {
    expect(z == nullptr, "inverse: NULL expected for rows != cols or a negative size");
    a.expect_unchanged(before, "inverse: a touched although nothing is inverted");
    return;
  }
  expect(z != nullptr, "inverse: a square matrix must give an array");
  if (!inverted) {
    a.expect_unchanged(before, "inverse: an empty matrix must leave a untouched");
    return;
  }
  const auto expected = plain_inverse(before, rows);
  expect_same(expected.data(), z.get(), expected.size(), "inverse differs from Gauss-Jordan");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Input in(bytes, size);
  switch (in.pick(4)) {
    case 0: check_products(in, false); break;
    case 1: check_products(in, true); break;
    case 2: check_diag_transp(in); break;
    default: check_inverse(in); break;
  }
  return 0;
}
