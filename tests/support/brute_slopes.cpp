/*
 * Fits a weighted plane around one cell: it sums the 3 by 3 normal matrix, inverts it and
 * multiplies back through each individual's design row. The result keeps the input order, so a
 * slope is the sum over individuals of the row's x or y times the observation. Everything after
 * the weights runs in long double.
 */
#include "support/brute_slopes.hpp"

#include <array>
#include <cstddef>
#include <cstdlib>

#include "zonaris.h"

namespace zonaris::test {

std::vector<SlopeRow> brute_slope_rows(const double* coords, int n, double gx, double gy,
                                       double bandwidth) {
  // The weights are a heap block that this function owns and must `free` after the last row is
  // scaled.
  double* w = calc_W(coords, &n, &gx, &gy, &bandwidth);
  const auto count = static_cast<std::size_t>(n);
  long double m[3][3] = {};
  std::vector<std::array<long double, 3>> x(count);
  for (std::size_t u = 0; u < count; ++u) {
    // The cast comes before the subtraction, so the offsets from the cell are not rounded to
    // double.
    x[u] = {1.0L, static_cast<long double>(coords[u]) - gx,
            static_cast<long double>(coords[u + count]) - gy};
    for (std::size_t a = 0; a < 3; ++a) {
      for (std::size_t b = 0; b < 3; ++b) m[a][b] += w[u] * x[u][a] * x[u][b];
    }
  }
  const auto minor = [&](int a, int b) {
    // The two indices left after dropping one: a = 1 gives 0 and 2, a = 2 gives 0 and 1.
    const int a0 = a == 0 ? 1 : 0, a1 = a == 2 ? 1 : 2, b0 = b == 0 ? 1 : 0, b1 = b == 2 ? 1 : 2;
    return m[a0][b0] * m[a1][b1] - m[a0][b1] * m[a1][b0];
  };
  const long double det = m[0][0] * minor(0, 0) - m[0][1] * minor(0, 1) + m[0][2] * minor(0, 2);
  // Rows 1 and 2 of M^-1 (M symmetric), as cofactors over det.
  long double inv[3][3];
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) inv[a][b] = ((a + b) % 2 == 0 ? 1 : -1) * minor(b, a) / det;
  }
  std::vector<SlopeRow> rows(count);
  for (std::size_t u = 0; u < count; ++u) {
    for (std::size_t b = 0; b < 3; ++b) {
      rows[u].x += inv[1][b] * x[u][b];
      rows[u].y += inv[2][b] * x[u][b];
    }
    rows[u].x *= w[u];
    rows[u].y *= w[u];
  }
  std::free(w);
  return rows;
}

}  // namespace zonaris::test
