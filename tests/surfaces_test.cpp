// Grid drivers: the walk, the mask, untouched cells, and bit-for-bit agreement
// with the plain composition of the exported building blocks.
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "reference/reference.hpp"
#include "support/bits.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::Driver;
using zonaris::test::drivers;
using zonaris::test::Inputs;
using zonaris::test::random_sample;
using zonaris::test::same_bits;
using zonaris::test::Scene;
using zonaris::test::Surfaces;

const double kHalfTurn = 3.1415926;
const double kSentinel = -12345.678;  // what the caller left in every output cell

using Surface = std::vector<double>;

// The outputs of one driver call: magnitude and angle, or the four surfaces
// of a dominant locus (band present first, as the parameter lists have them).
Surfaces fresh(const Scene& s, const Driver& d) {
  return Surfaces(s.cells(), d.outputs, kSentinel);
}

::testing::AssertionResult same_outputs(const Surfaces& expected, const Surfaces& actual) {
  for (std::size_t o = 0; o < expected.all.size(); ++o) {
    auto result = same_bits(expected[o], actual[o]);
    if (!result) return result << " in output surface " << o;
  }
  return ::testing::AssertionSuccess();
}

// The single-variable choices each sample is mapped with.
int chosen_trait(const Scene& s) { return 1 + static_cast<int>(s.coords.size()) % s.n_var; }
int chosen_locus(const Scene& s) { return s.n_col >= 2 ? 1 + s.n_ind % (s.n_col / 2) : 1; }
int chosen_allele(const Scene& s) { return 1 + s.n_ind % 4; }

// A call of `d` on the sample, as these tests map it.
struct Call {
  std::vector<double> genotypes;  // for samples without a locus
  Inputs in;

  Call(const Scene& s, const Driver& d) : in(s.inputs(d)) {
    in.number = d.kind == zonaris::test::Kind::codominant ? chosen_locus(s) : chosen_trait(s);
    in.allele = chosen_allele(s);
    // Codominant single-variable drivers read a genotype column pair; give
    // samples without a locus one.
    if (!d.systemic && d.kind == zonaris::test::Kind::codominant && s.n_col < 2) {
      genotypes.assign(2 * static_cast<std::size_t>(s.n_ind), 1.0);
      in.data = genotypes.data();
    }
  }
};

void run_library(const Driver& d, const Scene& s, Surfaces& o) {
  Call call(s, d);
  // The grid vectors of the systemic distance drivers are not read: null
  // would crash if they were.
  if (d.systemic && d.distance) call.in.grid_x = call.in.grid_y = nullptr;
  d.library(call.in, o.outputs());
}

void run_reference(const Driver& d, const Scene& s, Surfaces& o) {
  const Call call(s, d);
  d.reference(call.in, o.outputs());
}

TEST(Drivers, EqualThePlainCompositionOfTheBuildingBlocks) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    const Scene s = random_sample(seed);
    for (const Driver& d : drivers()) {
      SCOPED_TRACE(::testing::Message() << d.name << ", seed " << seed);
      Surfaces library = fresh(s, d), plain = fresh(s, d);
      run_library(d, s, library);
      run_reference(d, s, plain);
      ASSERT_TRUE(same_outputs(plain, library));
    }
  }
}

TEST(Drivers, MaskedOutCellsAreLeftOrZeroed) {
  Scene s = random_sample(11);
  s.mask.assign(s.cells(), 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double excluded[] = {
      0.0, 0.5, 2.0, nan, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0)};
  for (std::size_t c = 0; c < s.cells(); ++c) s.mask[c] = c % 2 == 0 ? 1.0 : excluded[c / 2 % 6];
  for (const Driver& d : drivers()) {
    SCOPED_TRACE(d.name);
    Surfaces o = fresh(s, d);
    run_library(d, s, o);
    for (std::size_t c = 1; c < s.cells(); c += 2) {
      for (const Surface& surface : o.all) {
        // Systemic drivers leave the caller's value; single-variable drivers
        // zero every cell first.
        EXPECT_TRUE(same_bits(d.systemic ? kSentinel : 0.0, surface[c])) << "cell " << c;
      }
    }
    for (std::size_t c = 0; c < s.cells(); c += 2) {
      EXPECT_NE(o[0][c], kSentinel) << "cell " << c;
    }
  }
}

TEST(Drivers, EmptyGridWritesNothing) {
  for (const auto& [n_x, n_y] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 2}}) {
    Scene s = random_sample(5);
    const std::size_t kept = s.cells();
    s.n_x = n_x;
    s.n_y = n_y;
    for (const Driver& d : drivers()) {
      SCOPED_TRACE(::testing::Message() << d.name << " " << n_x << " x " << n_y);
      Surfaces o(kept, d.outputs, kSentinel);
      run_library(d, s, o);
      for (const Surface& surface : o.all) {
        for (double v : surface) EXPECT_TRUE(same_bits(kSentinel, v));
      }
    }
  }
}

// A 2 x 2 grid, only cell (1, 0) admitted, four individuals in a cross
// around its grid point *, all at distance 1.
//
//   y
//   1 .  0  .
//   0 2  *  3
//  -1 .  1  .
//     0  1  2 x
struct SmallMap {
  int n_ind = 4, n_x = 2, n_y = 2;
  std::vector<double> coords{1, 1, 0, 2, 1, -1, 0, 0};
  std::vector<double> grid_x{0.0, 1.0}, grid_y{0.0, 5.0};
  std::vector<double> mask{0.0, 1.0, 0.0, 0.0};
  double bandwidth = 1.0;
};

// One call of the named driver on the small map with one variable (trait or
// locus 1), over surfaces that hold the sentinel.
Surfaces on_small_map(const SmallMap& m, const char* name, const std::vector<double>& data) {
  const Driver& d = zonaris::test::driver(name);
  Inputs in =
      zonaris::test::map_inputs(m.coords.data(), m.n_ind, m.grid_x.data(), m.n_x, m.grid_y.data(),
                                m.n_y, m.mask.data(), nullptr, m.bandwidth);
  in.data = data.data();
  in.n_columns = 1;
  Surfaces out(4, d.outputs, kSentinel);
  d.library(in, out.outputs());
  return out;
}

TEST(Drivers, OnlyTheAdmittedCellOfASmallMapIsWritten) {
  const SmallMap m;
  const Surfaces o = on_small_map(m, "wombling_quantit", {1.0, 2.0, 3.0, 4.0});
  const Surface& magnitude = o[0];
  const Surface& angle = o[1];
  for (std::size_t c : {0u, 2u, 3u}) {
    EXPECT_TRUE(same_bits(kSentinel, magnitude[c]));
    EXPECT_TRUE(same_bits(kSentinel, angle[c]));
  }
  // Equal weights on a symmetric cross: the x slope is (4 - 3) / 2 and the y
  // slope (1 - 2) / 2.
  EXPECT_NEAR(magnitude[1], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(angle[1], direction(0.5, -0.5) / 2, 1e-15);  // one trait: halved
}

TEST(Drivers, FarCellIsFlatNotFailed) {
  // All weights underflow: the operator is zero, which is no failure.
  SmallMap m;
  m.grid_x = {1e5, 1e5};
  m.mask = {1.0, 1.0, 1.0, 1.0};
  const Surfaces systemic = on_small_map(m, "wombling_quantit", {1.0, 2.0, 3.0, 4.0});
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_TRUE(same_bits(0.0, systemic[0][c]));
    EXPECT_TRUE(same_bits(-kHalfTurn / 2, systemic[1][c]));
  }

  const Surfaces dom = on_small_map(m, "systemic_allelic_dom", {0.0, 1.0, 1.0, 0.0});
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_TRUE(same_bits(0.0, dom[0][c]) && same_bits(0.0, dom[2][c]));
    EXPECT_TRUE(same_bits(-kHalfTurn, dom[1][c]) && same_bits(-kHalfTurn, dom[3][c]));
  }
}

TEST(Drivers, ChoiceBelowOneMarksAdmittedCellsFailedWithoutReadingData) {
  const SmallMap m;
  const int zero = 0, allele = 1;
  // data is null: reading any element before it, or of it, would crash.
  std::vector<double> magnitude(4, kSentinel), angle(4, kSentinel);
  systemic_allelic_quantit(magnitude.data(), angle.data(), m.coords.data(), nullptr, &m.bandwidth,
                           &zero, m.grid_x.data(), m.grid_y.data(), &m.n_x, &m.n_y, &m.n_ind,
                           m.mask.data());
  EXPECT_TRUE(same_bits({0.0, -1.0, 0.0, 0.0}, magnitude));
  EXPECT_TRUE(same_bits({0.0, -kHalfTurn, 0.0, 0.0}, angle));

  std::fill(magnitude.begin(), magnitude.end(), kSentinel);
  systemic_allelic_codom(magnitude.data(), angle.data(), m.coords.data(), nullptr, &m.bandwidth,
                         &allele, &zero, m.grid_x.data(), m.grid_y.data(), &m.n_x, &m.n_y, &m.n_ind,
                         m.mask.data());
  EXPECT_TRUE(same_bits({0.0, -1.0, 0.0, 0.0}, magnitude));

  std::vector<double> m1(4, kSentinel), a1(4, kSentinel), m0(4, kSentinel), a0(4, kSentinel);
  const std::vector<double> dist(16, 0.0);
  const int negative = -3;
  systemic_allelic_dom_rg(m1.data(), a1.data(), m0.data(), a0.data(), m.coords.data(), dist.data(),
                          nullptr, &m.bandwidth, &negative, m.grid_x.data(), m.grid_y.data(),
                          &m.n_x, &m.n_y, &m.n_ind, m.mask.data());
  EXPECT_TRUE(same_bits({0.0, -1.0, 0.0, 0.0}, m1));
  EXPECT_TRUE(same_bits({0.0, -1.0, 0.0, 0.0}, m0));
  EXPECT_TRUE(same_bits({0.0, -kHalfTurn, 0.0, 0.0}, a1));
  EXPECT_TRUE(same_bits({0.0, -kHalfTurn, 0.0, 0.0}, a0));
}

TEST(Drivers, NegativeIndividualCountFailsCellsWithoutTouchingData) {
  // Every building block refuses a negative count, so each admitted cell
  // fails; data (null here) must not even be offset.
  const int n_ind = -1, choice = 3, allele = 1, n_x = 1, n_y = 1;
  const double grid = 0.0, mask = 1.0, h = 1.0;
  double magnitude = kSentinel, angle = kSentinel;
  systemic_allelic_quantit(&magnitude, &angle, nullptr, nullptr, &h, &choice, &grid, &grid, &n_x,
                           &n_y, &n_ind, &mask);
  EXPECT_TRUE(same_bits(-1.0, magnitude) && same_bits(-kHalfTurn, angle));
  magnitude = angle = kSentinel;
  systemic_allelic_codom_rg(&magnitude, &angle, nullptr, nullptr, nullptr, &h, &allele, &choice,
                            &grid, &grid, &n_x, &n_y, &n_ind, &mask);
  EXPECT_TRUE(same_bits(-1.0, magnitude) && same_bits(-kHalfTurn, angle));
  double m1 = kSentinel, a1 = kSentinel, m0 = kSentinel, a0 = kSentinel;
  systemic_allelic_dom(&m1, &a1, &m0, &a0, nullptr, nullptr, &h, &choice, &grid, &grid, &n_x, &n_y,
                       &n_ind, &mask);
  EXPECT_TRUE(same_bits(-1.0, m1) && same_bits(-1.0, m0));
  EXPECT_TRUE(same_bits(-kHalfTurn, a1) && same_bits(-kHalfTurn, a0));
}

TEST(Drivers, NoIndividualsGiveFlatCells) {
  const int none = 0, n_var = 1, n_x = 2, n_y = 1;
  const std::vector<double> grid{0.0, 1.0}, mask{1.0, 1.0};
  const double h = 1.0;
  std::vector<double> magnitude(2, kSentinel), angle(2, kSentinel);
  wombling_aflp(nullptr, nullptr, &none, &n_var, grid.data(), &n_x, grid.data(), &n_y, mask.data(),
                &h, magnitude.data(), angle.data());
  EXPECT_TRUE(same_bits({0.0, 0.0}, magnitude));
  EXPECT_TRUE(same_bits({-kHalfTurn / 2, -kHalfTurn / 2}, angle));
}

TEST(Drivers, DistanceDriversReadOnlyAdmittedCellsDistances) {
  Scene s = random_sample(23);
  std::vector<double> poisoned = s.dist;
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  for (std::size_t c = 0; c < s.cells(); ++c) {
    if (s.mask[c] == 1.0) continue;
    for (std::size_t k = 0; k < n; ++k) poisoned[k + n * c] = std::nan("");
  }
  Scene p = s;
  p.dist = poisoned;
  for (const Driver& d : drivers()) {
    if (!d.distance) continue;
    SCOPED_TRACE(d.name);
    Surfaces clean = fresh(s, d), dirty = fresh(s, d);
    run_library(d, s, clean);
    run_library(d, p, dirty);
    EXPECT_TRUE(same_outputs(clean, dirty));
  }
}

TEST(DriversConcurrent, ManyThreadsGiveTheSingleThreadedBits) {
  std::vector<Scene> samples;
  for (std::uint64_t seed = 100; seed < 108; ++seed) samples.push_back(random_sample(seed));
  std::vector<std::vector<Surfaces>> expected(samples.size());
  for (std::size_t t = 0; t < samples.size(); ++t) {
    for (const Driver& d : drivers()) {
      expected[t].push_back(fresh(samples[t], d));
      run_library(d, samples[t], expected[t].back());
    }
  }
  std::vector<std::vector<Surfaces>> actual(samples.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < samples.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        actual[t].clear();
        for (const Driver& d : drivers()) {
          actual[t].push_back(fresh(samples[t], d));
          run_library(d, samples[t], actual[t].back());
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < samples.size(); ++t) {
    for (std::size_t d = 0; d < drivers().size(); ++d) {
      SCOPED_TRACE(::testing::Message() << drivers()[d].name << ", thread " << t);
      EXPECT_TRUE(same_outputs(expected[t][d], actual[t][d]));
    }
  }
}

}  // namespace
