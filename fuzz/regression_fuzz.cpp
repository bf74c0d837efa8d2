// Local regression building blocks: design matrices, both kernels and the
// direction of a slope vector, on arbitrary coordinates, distances,
// bandwidths and individual counts, against their one-line definitions.
#include <cmath>
#include <cstdint>

#include "support/checks.hpp"
#include "support/fuzz_input.hpp"
#include "zonaris.h"

namespace {

using namespace zonaris::fuzz;

// Each input picks one check, which draws arguments, snapshots the input array if there is one,
// calls a library function and compares the result with a formula worked out on the spot. Negative
// individual counts must give NULL, while zero must still give an array. Comparisons are by bits,
// so the order of arithmetic in the formulas matters, though NaNs mostly match one another. A
// mismatch aborts the process.
constexpr double kHalfTurn = 3.1415926;
// Twice kHalfTurn exactly as written, with the same seven decimals. Results are compared by bits,
// so a more precise value here would change what the check expects.
constexpr double kTurn = 6.2831852;

double plain_direction(double a, double b) {
  // Catches -0.0 as well, so b / a below never divides by zero. A b that is zero or NaN fails b >
  // 0.0 and gives -kHalfTurn.
  if (a == 0.0) return b > 0.0 ? kHalfTurn : -kHalfTurn;
  double r;
  if (a > 0.0) {
    r = 2.0 * std::atan(b / a);
  } else if (a < 0.0) {
    // The half turn is added before doubling, so r lands between about one and three half turns
    // and one subtraction at the end brings it back. For a = -1, b = 1: atan gives -0.7853982,
    // shifted is 2.3561944, r is 4.7123889 and the result is -1.5707963.
    const double shifted = std::atan(b / a) + kHalfTurn;
    r = 2.0 * shifted;
  } else {
    // Reached just when a is NaN, since every comparison with NaN is false.
    return a;
  }
  return r > kHalfTurn ? r - kTurn : r;
}

void fill_coords(Input& in, Doubles& coords) {
  for (std::size_t e = 0; e < coords.size(); ++e) coords[e] = in.ordinary(-50.0, 50.0);
}

void expect_absent_for_negative(int n_ind, const Result& out, const char* what) {
  if (n_ind < 0) {
    expect(out == nullptr, what);
  } else {
    expect(out != nullptr, "a non-negative n_ind must give an array");
  }
}

void check_design(Input& in, bool centred) {
  const int n_ind = in.count(0, 40);
  Doubles coords(elements(n_ind, 2));
  fill_coords(in, coords);
  const double x0 = in.ordinary(-50.0, 50.0), y0 = in.ordinary(-50.0, 50.0);
  const auto before = coords.snapshot();

  const Result x(centred ? calc_X(coords.data(), &n_ind, &x0, &y0)
                         : calc_X_ps(coords.data(), &n_ind));
  coords.expect_unchanged(before, "design matrix: coords written");
  expect_absent_for_negative(n_ind, x, "design matrix: a negative n_ind must give NULL");
  // For zero the array's existence has been checked and there is nothing to compare; for a
  // negative count x is null and must not be read.
  if (n_ind <= 0) return;
  const std::size_t n = static_cast<std::size_t>(n_ind);
  std::vector<double> expected(3 * n);
  for (std::size_t k = 0; k < n; ++k) {
    expected[k] = 1.0;
    // Both matrices are stored column by column: n ones, then n x values, then n y values. With n
    // = 3, individual 1 has its row at elements 1, 4 and 7.
    expected[k + n] = centred ? coords[k] - x0 : coords[k];
    expected[k + 2 * n] = centred ? coords[k + n] - y0 : coords[k + n];
  }
  if (centred) {
    expect_same(expected.data(), x.get(), expected.size(),
                "calc_X differs from [1, x - x0, y - y0]");
  } else {
    // Raw coordinates are copied bit for bit, NaN payloads included.
    expect(std::memcmp(expected.data(), x.get(), expected.size() * sizeof(double)) == 0,
           "calc_X_ps differs from [1, x, y]");
  }
}

void check_gaussian(Input& in) {
  const int n_ind = in.count(0, 40);
  Doubles coords(elements(n_ind, 2));
  fill_coords(in, coords);
  const double x0 = in.ordinary(-50.0, 50.0), y0 = in.ordinary(-50.0, 50.0);
  const double h = in.bandwidth();
  const auto before = coords.snapshot();

  const Result w(calc_W(coords.data(), &n_ind, &x0, &y0, &h));
  coords.expect_unchanged(before, "calc_W: coords written");
  expect_absent_for_negative(n_ind, w, "calc_W: a negative n_ind must give NULL");
  // Zero for a negative count, so the loop never touches the null w.
  const std::size_t n = elements(n_ind);
  // A negative h gives the same q as its absolute value. With h = 2, q is 8, so an individual at
  // dx = dy = 2 has s = 8 and weight exp(-1).
  const double q = (h + h) * h;
  for (std::size_t k = 0; k < n; ++k) {
    const double dx = coords[k] - x0, dy = coords[k + n] - y0;
    const double dx2 = dx * dx, dy2 = dy * dy;
    const double s = dx2 + dy2;
    const double expected = std::exp(-s / q);
    expect_same(&expected, w.get() + k, 1, "calc_W differs from exp(-d^2 / (2 h^2))");
  }
}

void check_distance(Input& in) {
  const int n_ind = in.count(0, 30);
  const int n_x = in.in_range(1, 6), n_y = in.in_range(1, 6);
  // Drawn after the grid size, so the cell always lies inside the grid.
  const int ix = in.in_range(0, n_x - 1), iy = in.in_range(0, n_y - 1);
  const double h = in.bandwidth();
  Doubles dist(elements(n_ind, n_x, n_y));
  for (std::size_t e = 0; e < dist.size(); ++e) dist[e] = in.ordinary(-5.0, 60.0);
  const auto before = dist.snapshot();
  // Only the cell's own column of distances may be read.
  const std::size_t n = elements(n_ind);
  // Cells run along x first, with n distances each. For n = 10, n_x = 3 and ix = iy = 1 the cell
  // is 4, which leaves elements 40 to 49 readable.
  const std::size_t cell = static_cast<std::size_t>(ix + n_x * iy);
  dist.forbid(0, n * cell);
  dist.forbid(n * (cell + 1), dist.size());

  const Result w(calc_W_rg(dist.data(), &n_ind, ix, iy, &h, n_x));
  // Must come before the comparisons, which read the whole array and would be reported themselves.
  dist.allow_all();
  dist.expect_unchanged(before, "calc_W_rg: dist written");
  expect_absent_for_negative(n_ind, w, "calc_W_rg: a negative n_ind must give NULL");
  for (std::size_t k = 0; k < n; ++k) {
    const double expected = std::exp(-dist[k + n * cell] / h);
    expect_same(&expected, w.get() + k, 1, "calc_W_rg differs from exp(-d / h)");
  }
}

void check_direction(Input& in) {
  // Exact zeros are forced often so that the a == 0 branch and its b cases are reached.
  const double a = in.chance(20) ? 0.0 : in.value();
  const double b = in.chance(20) ? 0.0 : in.value();
  const double expected = plain_direction(a, b);
  const double actual = direction(a, b);
  expect_same(&expected, &actual, 1, "direction differs from its definition");
  // Both NaN inputs pass through as that same NaN when a is NaN.
  if (std::isnan(a))
    expect(bits(actual) == bits(a), "direction: a NaN in a must come back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Input in(bytes, size);
  switch (in.pick(5)) {
    case 0: check_design(in, true); break;
    case 1: check_design(in, false); break;
    case 2: check_gaussian(in); break;
    case 3: check_distance(in); break;
    default: check_direction(in); break;
  }
  return 0;
}
