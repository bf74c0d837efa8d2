// The summaries and grid drivers against the plain reference, bit for bit, on
// random inputs that reach every path of the fast kernels: missing values,
// signed zeros, NaN and infinite entries in the data and in the operator,
// unused alleles, codes out of range or not whole, odd column counts, runs of
// loci long and short enough for each block size, and every dominant score.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "reference/reference.hpp"
#include "support/bits.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::Result;
using zonaris::test::same_bits;

const double kInf = std::numeric_limits<double>::infinity();

// NaN payloads. Which of two NaN operands an operation passes on is not
// fixed by IEEE 754, and compilers swap the operands of + and * freely, so no
// two builds promise the same payload where NaNs of different bits meet. With
// one NaN in the inputs, the very one the processor makes for 0 * inf, every
// NaN of the computation has those bits and results are compared exactly; a
// second run mixes in another NaN and then only asks NaN for NaN.
double made_nan() {
  volatile double zero = 0.0;
  return zero * kInf;
}
double other_nan() {
  const double made = made_nan();
  return std::signbit(made) ? std::numeric_limits<double>::quiet_NaN() : -made;
}

enum class Nans { one, mixed };

class Inputs {
 public:
  explicit Inputs(unsigned seed, Nans nans = Nans::one) : engine_(seed), nans_(nans) {}

  double quiet_nan() { return nans_ == Nans::mixed && chance(0.5) ? other_nan() : made_nan(); }

  int count(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }
  double real() { return std::uniform_real_distribution<double>(-3, 3)(engine_); }

  template <class T>
  T pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(count(0, static_cast<int>(from.size()) - 1))];
  }

  // Operator entries: mostly ordinary, sometimes a value that tests the
  // masking (signed zeros, NaN, infinities, subnormals, exactly -1.0).
  std::vector<double> slopes(int n_ind, double special) {
    std::vector<double> s(2 * static_cast<std::size_t>(n_ind));
    for (double& v : s) {
      v = chance(special) ? pick<double>({0.0, -0.0, quiet_nan(), made_nan(), kInf, -kInf,
                                          4.9e-324, -1.0, 1e308})
                          : real();
    }
    return s;
  }

  std::vector<double> traits(int n_ind, int n_var, double special) {
    std::vector<double> d(static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(n_var));
    for (double& v : d) {
      v = chance(special) ? pick<double>({-1.0, -1.0, -1.0, 0.0, -0.0, quiet_nan(), made_nan(),
                                          kInf, -kInf, std::nextafter(-1.0, 0.0), -1.5, 1e300})
                          : real();
    }
    return d;
  }

  std::vector<double> scores(int n_ind, int n_var, double special) {
    std::vector<double> d(static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(n_var));
    for (double& v : d) {
      v = chance(special) ? pick<double>({-1.0, 2.0, 0.5, -0.0, quiet_nan(), kInf,
                                          std::nextafter(1.0, 2.0), std::nextafter(0.0, 1.0)})
                          : (chance(0.5) ? 1.0 : 0.0);
    }
    return d;
  }

  // Allele counts drawn so that runs of equal small counts (the register
  // kernel's blocks) and of large counts both occur, broken at random.
  std::vector<int> alleles(int n_loci) {
    std::vector<int> a;
    while (static_cast<int>(a.size()) < n_loci) {
      const int value = pick<int>({0, 1, 2, 2, 3, 4, 5, 10});
      const int run = count(1, 9);
      for (int r = 0; r < run && static_cast<int>(a.size()) < n_loci; ++r) a.push_back(value);
    }
    return a;
  }

  std::vector<double> genotypes(int n_ind, int n_col, const std::vector<int>& n_alleles,
                                double special) {
    std::vector<double> d(static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(n_col));
    int first = 1;
    for (int column = 0; column < n_col; ++column) {
      const int l = column / 2;
      const int na = l < static_cast<int>(n_alleles.size()) ? n_alleles[static_cast<std::size_t>(l)] : 1;
      for (int k = 0; k < n_ind; ++k) {
        double code = na > 0 ? first + count(0, na - 1) : 0.0;
        if (chance(special)) {
          code = pick<double>({0.0, -0.0, first - 1.0, static_cast<double>(first + na),
                               first + 0.5, first + std::nextafter(0.0, 1.0), -3.0, quiet_nan(),
                               kInf, -kInf, 1e300, -9223372036854775808.0,
                               std::nextafter(static_cast<double>(first), 0.0)});
        }
        d[static_cast<std::size_t>(k) + static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(column)] = code;
      }
      if (column % 2 == 1) first += na;
    }
    return d;
  }

 private:
  std::mt19937 engine_;
  Nans nans_;
};

::testing::AssertionResult same_pair(double* expected, double* actual, Nans nans = Nans::one) {
  const Result e(expected), a(actual);
  if (!e || !a) {
    if (!e && !a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (e ? "library" : "reference") << " result absent";
  }
  if (nans == Nans::mixed) {
    for (int i = 0; i < 2; ++i) {
      if (std::isnan(e.get()[i]) && std::isnan(a.get()[i])) a.get()[i] = e.get()[i];
    }
  }
  return same_bits(e.get(), a.get(), 2);
}

constexpr int kRounds = 400;

TEST(FastSummaries, QuantitativeMatchesReference) {
  for (const Nans nans : {Nans::one, Nans::mixed}) {
    Inputs in(1, nans);
    for (int round = 0; round < kRounds; ++round) {
      const int n_ind = in.count(0, 40), n_var = in.count(0, 21);
      const double special = in.pick<double>({0.0, 0.03, 0.3});
      const auto s = in.slopes(n_ind, special), d = in.traits(n_ind, n_var, special);
      ASSERT_TRUE(same_pair(zonaris::reference::systemic_quantit(d.data(), n_ind, n_var, s.data()),
                            systemic_quantit(d.data(), &n_ind, &n_var, s.data()), nans))
          << "round " << round << ", n_ind " << n_ind << ", n_var " << n_var;
    }
  }
}

TEST(FastSummaries, DominantMatchesReference) {
  for (const Nans nans : {Nans::one, Nans::mixed}) {
    Inputs in(2, nans);
    for (int round = 0; round < kRounds; ++round) {
      const int n_ind = in.count(0, 40), n_var = in.count(0, 13);
      const double special = in.pick<double>({0.0, 0.03, 0.3});
      const auto s = in.slopes(n_ind, special), d = in.scores(n_ind, n_var, special);
      ASSERT_TRUE(same_pair(zonaris::reference::systemic_aflp(d.data(), n_ind, n_var, s.data()),
                            systemic_aflp(d.data(), &n_ind, &n_var, s.data()), nans))
          << "round " << round << ", n_ind " << n_ind << ", n_var " << n_var;
    }
  }
}

TEST(FastSummaries, CodominantMatchesReference) {
  for (const Nans nans : {Nans::one, Nans::mixed}) {
    Inputs in(3, nans);
    for (int round = 0; round < kRounds; ++round) {
      const int n_ind = in.count(0, 40), n_col = in.count(0, 41);
      const double special = in.pick<double>({0.0, 0.03, 0.3});
      // One more count than there are loci: it must never be read.
      const auto n_alleles = in.alleles(n_col / 2 + 1);
      int total = 0;
      for (int l = 0; l < n_col / 2; ++l) total += n_alleles[static_cast<std::size_t>(l)];
      if (in.chance(0.1)) total = in.count(0, 3);  // the divisor is taken as given
      const auto s = in.slopes(n_ind, special);
      const auto d = in.genotypes(n_ind, n_col, n_alleles, special);
      ASSERT_TRUE(same_pair(zonaris::reference::systemic_codo(d.data(), n_ind, n_col, total,
                                                              n_alleles.data(), s.data()),
                            systemic_codo(d.data(), &n_ind, &n_col, total, n_alleles.data(),
                                          s.data()), nans))
          << "round " << round << ", n_ind " << n_ind << ", n_col " << n_col;
    }
  }
}

TEST(FastSummaries, CodominantNegativeAlleleCountFailsLikeReference) {
  int n_ind = 2, n_col = 6;
  const std::vector<int> n_alleles{2, -1, 2};
  const std::vector<double> d{1, 2, 1, 2, 3, 3, 3, 3, 4, 5, 4, 5};
  const std::vector<double> s{1, 0, 0, 1};
  EXPECT_EQ(nullptr, zonaris::reference::systemic_codo(d.data(), n_ind, n_col, 3,
                                                       n_alleles.data(), s.data()));
  EXPECT_EQ(nullptr, systemic_codo(d.data(), &n_ind, &n_col, 3, n_alleles.data(), s.data()));
}

// Large enough that every block runs full many times over, with realistic
// rates of missing values.
TEST(FastSummaries, LargeInputsMatchReference) {
  Inputs in(4);
  int n_ind = 517, n_var = 37, n_col = 2 * 29 + 1;
  const auto s = in.slopes(n_ind, 0.001);
  const auto q = in.traits(n_ind, n_var, 0.03);
  EXPECT_TRUE(same_pair(zonaris::reference::systemic_quantit(q.data(), n_ind, n_var, s.data()),
                        systemic_quantit(q.data(), &n_ind, &n_var, s.data())));
  const auto b = in.scores(n_ind, n_var, 0.03);
  EXPECT_TRUE(same_pair(zonaris::reference::systemic_aflp(b.data(), n_ind, n_var, s.data()),
                        systemic_aflp(b.data(), &n_ind, &n_var, s.data())));
  const auto n_alleles = in.alleles(n_col / 2);
  int total = 0;
  for (int a : n_alleles) total += a;
  const auto g = in.genotypes(n_ind, n_col, n_alleles, 0.03);
  EXPECT_TRUE(same_pair(zonaris::reference::systemic_codo(g.data(), n_ind, n_col, total,
                                                          n_alleles.data(), s.data()),
                        systemic_codo(g.data(), &n_ind, &n_col, total, n_alleles.data(),
                                      s.data())));
}

// Grid drivers end to end: every output double, written or left alone.
struct Grid {
  int n_ind, n_x, n_y;
  std::vector<double> coords, grid_x, grid_y, mask, dist;
  double bandwidth;

  Grid(Inputs& in, int individuals) : n_ind(individuals) {
    n_x = in.count(0, 4);
    n_y = in.count(0, 4);
    for (int k = 0; k < 2 * n_ind; ++k) coords.push_back(10 * in.real());
    for (int i = 0; i < n_x; ++i) grid_x.push_back(10 * in.real());
    for (int j = 0; j < n_y; ++j) grid_y.push_back(10 * in.real());
    const int cells = n_x * n_y;
    for (int c = 0; c < cells; ++c) {
      mask.push_back(in.chance(0.8) ? 1.0 : in.pick<double>({0.0, made_nan(), 2.0,
                                                             std::nextafter(1.0, 0.0)}));
    }
    for (int e = 0; e < cells * n_ind; ++e) dist.push_back(std::fabs(30 * in.real()));
    // Now and then a bandwidth so small that every weight underflows.
    bandwidth = in.chance(0.15) ? 1e-3 : 2.0 + std::fabs(in.real());
  }

  // Output surfaces prefilled with a pattern, so that unwritten cells show.
  std::vector<double> surface() const {
    std::vector<double> s(static_cast<std::size_t>(n_x * n_y));
    for (std::size_t c = 0; c < s.size(); ++c) s[c] = 1000.0 + static_cast<double>(c);
    return s;
  }
};

constexpr int kGridRounds = 60;

TEST(FastDrivers, SystemicDriversMatchReference) {
  Inputs in(5);
  for (int round = 0; round < kGridRounds; ++round) {
    const Grid g(in, in.count(1, 30));
    const double special = in.pick<double>({0.0, 0.03});
    const int n_var = in.count(0, 10), n_col = in.count(0, 13);
    const auto traits = in.traits(g.n_ind, n_var, special);
    const auto scores = in.scores(g.n_ind, n_var, special);
    const auto n_alleles = in.alleles(n_col / 2 + 1);
    const auto genotypes = in.genotypes(g.n_ind, n_col, n_alleles, special);
    const int n = g.n_ind;
    const double* xy = g.coords.data();
    const double* gx = g.grid_x.data();
    const double* gy = g.grid_y.data();
    const double* mask = g.mask.data();
    const double* dist = g.dist.data();
    SCOPED_TRACE("round " + std::to_string(round));

    auto m_ref = g.surface(), a_ref = g.surface(), m = g.surface(), a = g.surface();
    zonaris::reference::wombling_quantit(traits.data(), xy, n, n_var, gx, g.n_x, gy, g.n_y,
                                         mask, g.bandwidth, m_ref.data(), a_ref.data());
    wombling_quantit(traits.data(), xy, &n, &n_var, gx, &g.n_x, gy, &g.n_y, mask, &g.bandwidth,
                     m.data(), a.data());
    EXPECT_TRUE(same_bits(m_ref, m));
    EXPECT_TRUE(same_bits(a_ref, a));

    m_ref = a_ref = m = a = g.surface();
    zonaris::reference::wombling_aflp(scores.data(), xy, n, n_var, gx, g.n_x, gy, g.n_y, mask,
                                      g.bandwidth, m_ref.data(), a_ref.data());
    wombling_aflp(scores.data(), xy, &n, &n_var, gx, &g.n_x, gy, &g.n_y, mask, &g.bandwidth,
                  m.data(), a.data());
    EXPECT_TRUE(same_bits(m_ref, m));
    EXPECT_TRUE(same_bits(a_ref, a));

    m_ref = a_ref = m = a = g.surface();
    zonaris::reference::wombling_aflp_rg(dist, scores.data(), xy, n, n_var, g.n_x, g.n_y, mask,
                                         g.bandwidth, m_ref.data(), a_ref.data());
    wombling_aflp_rg(dist, scores.data(), xy, &n, &n_var, gx, &g.n_x, gy, &g.n_y, mask,
                     &g.bandwidth, m.data(), a.data());
    EXPECT_TRUE(same_bits(m_ref, m));
    EXPECT_TRUE(same_bits(a_ref, a));

    m_ref = a_ref = m = a = g.surface();
    zonaris::reference::wombling_codo(genotypes.data(), xy, n, n_col, n_alleles.data(), gx,
                                      g.n_x, gy, g.n_y, mask, g.bandwidth, m_ref.data(),
                                      a_ref.data());
    wombling_codo(genotypes.data(), xy, &n, &n_col, n_alleles.data(), gx, &g.n_x, gy, &g.n_y,
                  mask, &g.bandwidth, m.data(), a.data());
    EXPECT_TRUE(same_bits(m_ref, m));
    EXPECT_TRUE(same_bits(a_ref, a));

    m_ref = a_ref = m = a = g.surface();
    zonaris::reference::wombling_codo_rg(dist, genotypes.data(), xy, n, n_col, n_alleles.data(),
                                         g.n_x, g.n_y, mask, g.bandwidth, m_ref.data(),
                                         a_ref.data());
    wombling_codo_rg(dist, genotypes.data(), xy, &n, &n_col, n_alleles.data(), gx, &g.n_x, gy,
                     &g.n_y, mask, &g.bandwidth, m.data(), a.data());
    EXPECT_TRUE(same_bits(m_ref, m));
    EXPECT_TRUE(same_bits(a_ref, a));
  }
}

TEST(FastDrivers, SingleVariableDriversMatchReference) {
  Inputs in(6);
  for (int round = 0; round < kGridRounds; ++round) {
    const Grid g(in, in.count(1, 30));
    const double special = in.pick<double>({0.0, 0.03});
    const int n_var = in.count(1, 4), n_col = 2 * in.count(1, 3);
    const auto traits = in.traits(g.n_ind, n_var, special);
    const auto scores = in.scores(g.n_ind, n_var, special);
    const auto n_alleles = in.alleles(n_col / 2);
    const auto genotypes = in.genotypes(g.n_ind, n_col, n_alleles, special);
    const int n = g.n_ind;
    const int number = in.count(0, n_var);  // 0 selects no variable: every cell fails
    const int locus = in.count(0, n_col / 2);
    const int allele = in.count(0, 12);
    const double* xy = g.coords.data();
    const double* gx = g.grid_x.data();
    const double* gy = g.grid_y.data();
    const double* mask = g.mask.data();
    const double* dist = g.dist.data();
    SCOPED_TRACE("round " + std::to_string(round));

    auto m_ref = g.surface(), a_ref = g.surface(), m = g.surface(), a = g.surface();
    zonaris::reference::allelic_quantit(m_ref.data(), a_ref.data(), xy, traits.data(),
                                        g.bandwidth, number, gx, gy, g.n_x, g.n_y, n, mask);
    systemic_allelic_quantit(m.data(), a.data(), xy, traits.data(), &g.bandwidth, &number, gx,
                             gy, &g.n_x, &g.n_y, &n, mask);
    EXPECT_TRUE(same_bits(m_ref, m));
    EXPECT_TRUE(same_bits(a_ref, a));

    for (const bool distance : {false, true}) {
      m_ref = a_ref = m = a = g.surface();
      zonaris::reference::allelic_codom(m_ref.data(), a_ref.data(), xy, distance ? dist : nullptr,
                                        genotypes.data(), g.bandwidth, allele, locus, gx, gy,
                                        g.n_x, g.n_y, n, mask);
      if (distance) {
        systemic_allelic_codom_rg(m.data(), a.data(), xy, dist, genotypes.data(), &g.bandwidth,
                                  &allele, &locus, gx, gy, &g.n_x, &g.n_y, &n, mask);
      } else {
        systemic_allelic_codom(m.data(), a.data(), xy, genotypes.data(), &g.bandwidth, &allele,
                               &locus, gx, gy, &g.n_x, &g.n_y, &n, mask);
      }
      EXPECT_TRUE(same_bits(m_ref, m));
      EXPECT_TRUE(same_bits(a_ref, a));

      auto m0_ref = g.surface(), a0_ref = g.surface(), m0 = g.surface(), a0 = g.surface();
      m_ref = a_ref = m = a = g.surface();
      const int dom_locus = in.count(0, n_var);
      zonaris::reference::allelic_dom(m_ref.data(), a_ref.data(), m0_ref.data(), a0_ref.data(),
                                      xy, distance ? dist : nullptr, scores.data(), g.bandwidth,
                                      dom_locus, gx, gy, g.n_x, g.n_y, n, mask);
      if (distance) {
        systemic_allelic_dom_rg(m.data(), a.data(), m0.data(), a0.data(), xy, dist,
                                scores.data(), &g.bandwidth, &dom_locus, gx, gy, &g.n_x, &g.n_y,
                                &n, mask);
      } else {
        systemic_allelic_dom(m.data(), a.data(), m0.data(), a0.data(), xy, scores.data(),
                             &g.bandwidth, &dom_locus, gx, gy, &g.n_x, &g.n_y, &n, mask);
      }
      EXPECT_TRUE(same_bits(m_ref, m));
      EXPECT_TRUE(same_bits(a_ref, a));
      EXPECT_TRUE(same_bits(m0_ref, m0));
      EXPECT_TRUE(same_bits(a0_ref, a0));
    }
  }
}

}  // namespace
