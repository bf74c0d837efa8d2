// Design matrices, kernel weights, direction and the slope chain.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "reference/reference.hpp"
#include "regression/regression.hpp"
#include "support/bits.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::Result;
using zonaris::test::same_bits;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Three individuals; the middle one stands on the grid point (2, 1).
//
//   y
//   3 . . . . 0
//   1 . . 1 . .
//   0 2 . . . .
//     0 1 2 3 4 x
const std::vector<double> kCoords{4, 2, 0, 3, 1, 0};

TEST(Design, CentredAndRawMatrices) {
  int n = 3;
  const double x0 = 2.0, y0 = 1.0;
  const Result centred(calc_X(kCoords.data(), &n, &x0, &y0));
  ASSERT_TRUE(centred);
  EXPECT_TRUE(same_bits({1, 1, 1, 2, 0, -2, 2, 0, -1}, centred.get()));

  const Result raw(calc_X_ps(kCoords.data(), &n));
  ASSERT_TRUE(raw);
  EXPECT_TRUE(same_bits({1, 1, 1, 4, 2, 0, 3, 1, 0}, raw.get()));

  const double origin = 0.0;
  const Result at_origin(calc_X(kCoords.data(), &n, &origin, &origin));
  EXPECT_TRUE(same_bits(raw.get(), at_origin.get(), 9));
}

TEST(Weights, GaussianKernel) {
  int n = 3;
  const double x0 = 2.0, y0 = 1.0;
  for (const double h : {1.5, -1.5}) {
    SCOPED_TRACE(h);
    const Result w(calc_W(kCoords.data(), &n, &x0, &y0, &h));
    ASSERT_TRUE(w);
    // s = 8, 0, 5 and 2h^2 = 4.5; the sign of h does not matter.
    EXPECT_TRUE(same_bits({std::exp(-8.0 / 4.5), 1.0, std::exp(-5.0 / 4.5)}, w.get()));
  }

  // Far individuals underflow to exactly 0.0; bandwidth 0 gives 0.0 off the
  // point and 0/0 = NaN on it.
  const double tiny = 0.01;
  const Result far(calc_W(kCoords.data(), &n, &x0, &y0, &tiny));
  EXPECT_TRUE(same_bits({0.0, 1.0, 0.0}, far.get()));
  const double zero = 0.0;
  const Result degenerate(calc_W(kCoords.data(), &n, &x0, &y0, &zero));
  EXPECT_TRUE(same_bits(0.0, degenerate.get()[0]));
  EXPECT_TRUE(std::isnan(degenerate.get()[1]));
}

TEST(Weights, DistanceKernelReadsTheCellsBlock) {
  // n_ind = 2, n_x = 3: cell (2, 1) starts at 2*2 + 2*3*1 = 10.
  std::vector<double> dist(2 * 3 * 2, kNan);
  dist[10] = 0.5;
  dist[11] = 3.0;
  int n = 2;
  const double h = 2.0;
  const Result w(calc_W_rg(dist.data(), &n, 2, 1, &h, 3));
  ASSERT_TRUE(w);
  EXPECT_TRUE(same_bits({std::exp(-0.25), std::exp(-1.5)}, w.get()));

  // A negative bandwidth makes the weights grow with distance.
  const double negative = -2.0;
  const Result growing(calc_W_rg(dist.data(), &n, 2, 1, &negative, 3));
  EXPECT_TRUE(same_bits({std::exp(0.25), std::exp(1.5)}, growing.get()));

  // Bandwidth 0: positive distance 0.0, zero distance NaN, negative +inf.
  const std::vector<double> signs{1.0, 0.0, -1.0};
  int three = 3;
  const double zero = 0.0;
  const Result degenerate(calc_W_rg(signs.data(), &three, 0, 0, &zero, 1));
  EXPECT_TRUE(same_bits(0.0, degenerate.get()[0]));
  EXPECT_TRUE(std::isnan(degenerate.get()[1]));
  EXPECT_TRUE(same_bits(kInf, degenerate.get()[2]));
}

TEST(Weights, EmptyAndNegativeCounts) {
  int zero = 0, negative = -1;
  const double p = 0.0, h = 1.0;
  // Zero individuals: valid empty arrays, and no element is read.
  EXPECT_TRUE(Result(calc_X(nullptr, &zero, &p, &p)));
  EXPECT_TRUE(Result(calc_X_ps(nullptr, &zero)));
  EXPECT_TRUE(Result(calc_W(nullptr, &zero, &p, &p, &h)));
  EXPECT_TRUE(Result(calc_W_rg(nullptr, &zero, 5, 7, &h, 9)));
  EXPECT_EQ(calc_X(nullptr, &negative, &p, &p), nullptr);
  EXPECT_EQ(calc_X_ps(nullptr, &negative), nullptr);
  EXPECT_EQ(calc_W(nullptr, &negative, &p, &p, &h), nullptr);
  EXPECT_EQ(calc_W_rg(nullptr, &negative, 0, 0, &h, 1), nullptr);
}

struct DirectionCase {
  double a, b, expected;
};

TEST(Direction, Table) {
  const double half = 3.1415926, turn = 6.2831852;
  const double pi = 3.14159265358979323846;
  const std::vector<DirectionCase> cases{
      {0.0, 1.0, half},
      {-0.0, 2.0, half},
      {0.0, -1.0, -half},
      {0.0, 0.0, -half},
      {0.0, kNan, -half},
      {1.0, 0.0, 0.0},
      {-1.0, 0.0, 0.0},  // 2(-0 + half) = turn > half, and turn - turn = 0
      {1.0, 1.0, 2.0 * std::atan(1.0)},
      {-1.0, -1.0, 2.0 * (std::atan(1.0) + half) - turn},
      {1.0, -1.0, 2.0 * std::atan(-1.0)},
      {-1.0, 1.0, 2.0 * (std::atan(-1.0) + half) - turn},
      {1.0, 1e300, pi - turn},  // the wrap applies for positive a too
      {-1.0, 1e300, 2.0 * (-pi / 2 + half)},
      {-1.0, -1e300, 2.0 * (pi / 2 + half) - turn},
  };
  for (const DirectionCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.a << ", " << c.b << ")");
    EXPECT_TRUE(same_bits(c.expected, direction(c.a, c.b)));
  }
  EXPECT_NEAR(direction(1.0, 1.0), pi / 2, 1e-15);
  EXPECT_NEAR(direction(-1.0, -1e300), pi, 1e-15);
  EXPECT_GT(direction(-1.0, -1e300), half);

  const double nan_a = std::nan("7");
  EXPECT_TRUE(same_bits(nan_a, direction(nan_a, 1.0)));
  EXPECT_TRUE(std::isnan(direction(1.0, kNan)));
}

// The chain through the library's internal operation.
struct Chain {
  int failed_stage;
  std::vector<double> slopes;
};

Chain run_chain(const double* x, const double* w, int n) {
  zonaris::regression::SlopeChain chain;
  const int stage = zonaris::regression::run_slope_chain(x, w, n, chain);
  Chain out{stage, {}};
  if (stage == 0) out.slopes.assign(chain.slopes.get(), chain.slopes.get() + 2 * n);
  return out;
}

Chain gaussian_chain(const std::vector<double>& coords, double x0, double y0, double h) {
  int n = static_cast<int>(coords.size() / 2);
  const Result x(calc_X(coords.data(), &n, &x0, &y0));
  const Result w(calc_W(coords.data(), &n, &x0, &y0, &h));
  return run_chain(x.get(), w.get(), n);
}

// Slopes of the weighted least-squares fit in long double, by solving the
// normal equations with Cramer's rule: an independent route to S.
std::vector<long double> least_squares_operator(const std::vector<double>& coords, double x0,
                                                double y0, double h) {
  const std::size_t n = coords.size() / 2;
  const auto wide = [](double v) { return static_cast<long double>(v); };
  long double m[3][3] = {};
  std::vector<long double> w(n);
  for (std::size_t k = 0; k < n; ++k) {
    const long double dx = wide(coords[k]) - wide(x0), dy = wide(coords[k + n]) - wide(y0);
    w[k] = std::exp(-(dx * dx + dy * dy) / (2.0L * wide(h) * wide(h)));
    const long double row[3] = {1.0L, dx, dy};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] += w[k] * row[r] * row[c];
  }
  const auto det3 = [](const long double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const long double det = det3(m);
  std::vector<long double> s(2 * n);
  for (std::size_t k = 0; k < n; ++k) {
    const long double dx = wide(coords[k]) - wide(x0), dy = wide(coords[k + n]) - wide(y0);
    const long double rhs[3] = {w[k], w[k] * dx, w[k] * dy};
    for (int coefficient = 1; coefficient <= 2; ++coefficient) {
      long double a[3][3];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = c == coefficient ? rhs[r] : m[r][c];
      s[2 * k + static_cast<std::size_t>(coefficient - 1)] = det3(a) / det;
    }
  }
  return s;
}

TEST(SlopeChain, AgreesWithAnIndependentWeightedLeastSquaresFit) {
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 50; ++trial) {
    const int n = 5 + trial % 40;
    std::vector<double> coords(2 * static_cast<std::size_t>(n));
    for (double& c : coords) c = 100.0 * unit(random);
    const double x0 = 100.0 * unit(random), y0 = 100.0 * unit(random);
    const double h = 20.0 + 40.0 * unit(random);
    const Chain chain = gaussian_chain(coords, x0, y0, h);
    ASSERT_EQ(chain.failed_stage, 0);
    const std::vector<long double> expected = least_squares_operator(coords, x0, y0, h);
    long double scale = 0.0L;
    for (long double v : expected) scale = std::max(scale, std::fabs(v));
    // Relative to the operator's largest entry; the 3x3 systems here are well
    // conditioned, so double rounding stays far below this.
    for (std::size_t e = 0; e < expected.size(); ++e) {
      EXPECT_NEAR(static_cast<double>(static_cast<long double>(chain.slopes[e]) / scale),
                  static_cast<double>(expected[e] / scale), 1e-9)
          << "trial " << trial << " entry " << e;
    }
  }
}

TEST(SlopeChain, EqualsTheExportedBlocksInOrder) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-5.0, 5.0);
  for (int trial = 0; trial < 20; ++trial) {
    int n = 3 + trial;
    std::vector<double> coords(2 * static_cast<std::size_t>(n));
    for (double& c : coords) c = unit(random);
    const double x0 = unit(random), y0 = unit(random), h = 1.0 + trial * 0.3;
    const Result x(calc_X(coords.data(), &n, &x0, &y0));
    const Result w(calc_W(coords.data(), &n, &x0, &y0, &h));
    const Chain chain = run_chain(x.get(), w.get(), n);
    double* plain = nullptr;
    ASSERT_EQ(zonaris::reference::slope_chain(x.get(), w.get(), n, &plain), 0);
    const Result plain_owned(plain);
    EXPECT_TRUE(same_bits(chain.slopes, plain)) << "trial " << trial;
  }
}

TEST(SlopeChain, ThreeIndividualsInterpolate) {
  // (0, 0), (1, 0), (0, 1) with equal weights, fitted at (0, 1): three
  // individuals not on a line are interpolated, so S is rows 1 and 2 of the
  // inverse design matrix. Its first entry comes out exactly -1.0, which is a
  // valid operator and not a failure.
  const std::vector<double> coords{0, 1, 0, 0, 0, 1};
  const std::vector<double> expected{-1, -1, 1, 0, 0, 1};
  int n = 3;
  const double x0 = 0.0, y0 = 1.0, h = 1.0;
  const std::vector<double> dist(3, 0.0);
  const Result x(calc_X(coords.data(), &n, &x0, &y0));
  const Result w(calc_W_rg(dist.data(), &n, 0, 0, &h, 1));
  const Chain chain = run_chain(x.get(), w.get(), n);
  ASSERT_EQ(chain.failed_stage, 0);
  EXPECT_TRUE(same_bits(-1.0, chain.slopes[0]));
  for (std::size_t e = 0; e < expected.size(); ++e)
    EXPECT_NEAR(chain.slopes[e], expected[e], 1e-15);

  // The weights do not matter in exact arithmetic; up to rounding here.
  const Chain weighted = gaussian_chain(coords, 0.3, 0.2, 0.7);
  ASSERT_EQ(weighted.failed_stage, 0);
  for (std::size_t e = 0; e < expected.size(); ++e)
    EXPECT_NEAR(weighted.slopes[e], expected[e], 1e-12);
}

TEST(SlopeChain, AllWeightsZeroGiveAZeroOperator) {
  const Chain chain = gaussian_chain(kCoords, 1e6, -1e6, 1.0);
  ASSERT_EQ(chain.failed_stage, 0);
  for (double s : chain.slopes) EXPECT_TRUE(same_bits(0.0, s));
}

TEST(SlopeChain, SingularSystemUsesTheIdentity) {
  // All on one line through the point: an exact zero pivot, so S = rows 1 and
  // 2 of X^T W, that is W[k] * (x term, y term).
  const std::vector<double> coords{1, 2, 3, 0, 0, 0};
  int n = 3;
  const double origin = 0.0;
  const std::vector<double> weights{1.0, 1.0, 1.0};
  const Result x(calc_X(coords.data(), &n, &origin, &origin));
  const Chain chain = run_chain(x.get(), weights.data(), n);
  ASSERT_EQ(chain.failed_stage, 0);
  EXPECT_TRUE(same_bits({1, 0, 2, 0, 3, 0}, chain.slopes));
}

TEST(SlopeChain, NanWeightPropagatesWithoutFailing) {
  int n = 3;
  const double x0 = 2.0, y0 = 1.0;
  const Result x(calc_X(kCoords.data(), &n, &x0, &y0));
  const std::vector<double> weights{1.0, kNan, 0.5};
  const Chain chain = run_chain(x.get(), weights.data(), n);
  ASSERT_EQ(chain.failed_stage, 0);
  for (double s : chain.slopes) EXPECT_TRUE(std::isnan(s));
}

TEST(SlopeChain, AbsentInputsFailStageOneAndNoIndividualsSucceed) {
  const std::vector<double> w{1.0};
  EXPECT_EQ(run_chain(nullptr, w.data(), 1).failed_stage, 1);
  EXPECT_EQ(run_chain(w.data(), nullptr, 1).failed_stage, 1);
  // With n_ind = 0 the arrays are empty and must not be read.
  int zero = 0;
  const Result x(calc_X_ps(nullptr, &zero));
  const Result none(calc_W_rg(nullptr, &zero, 0, 0, w.data(), 1));
  const Chain empty = run_chain(x.get(), none.get(), 0);
  EXPECT_EQ(empty.failed_stage, 0);
  EXPECT_TRUE(empty.slopes.empty());
}

}  // namespace
