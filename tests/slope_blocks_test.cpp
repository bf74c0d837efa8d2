// The block slope chain on every kernel path against each cell's chain run
// alone (regression::run_slope_chain on design_centred or design_raw): every
// operator entry with its bits, and the finite flag against a plain test of
// every entry. The values reach the edges the lanes must keep apart: -0.0
// (a sum of negative zeros that starts at +0.0), zero, subnormal, huge,
// infinite and NaN weights and coordinates, singular systems, and blocks of
// every fill from one cell to a full block.
//
// NaNs included: where two NaNs meet, the bits kept depend on the compiled
// order of the operands, so a lane whose operator is not finite must be the
// chain's own run, and the "both" case makes NaNs of either sign meet.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "arrays.hpp"
#include "blocks/aligned.hpp"
#include "blocks/slope_blocks.hpp"
#include "regression/regression.hpp"
#include "support/bits.hpp"
#include "support/kernel_paths.hpp"

namespace {

using zonaris::Index;
using zonaris::Owned;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values drawn in turn by a fixed generator: ordinary ones most often.
struct Draws {
  std::uint64_t state;
  double next(const std::vector<double>& special, double scale) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint64_t r = state >> 33;
    if (r % 8 == 0) return special[(r / 8) % special.size()];
    return scale * (static_cast<double>(r % 100000) / 100000.0 - 0.25);
  }
};

struct Case {
  const char* what;
  int n_ind;
  std::vector<double> weight_specials;  // empty: ordinary weights only
  std::vector<double> coord_specials;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"ordinary", 37, {}, {}},
      {"one individual", 1, {}, {}},
      {"three individuals: an exact fit", 3, {}, {}},
      {"zero and negative-zero weights", 23, {0.0, -0.0}, {0.0, -0.0}},
      {"subnormal and huge values", 29, {5e-324, 1e300, 1e-300}, {1e300, -1e300, 5e-324}},
      {"infinite and NaN weights", 19, {kInf, kNaN, 0.0}, {}},
      {"infinite and NaN coordinates", 19, {}, {kInf, -kInf, kNaN}},
      {"both, NaNs of either sign", 19, {kInf, kNaN, -kNaN}, {kInf, -kInf, kNaN, -kNaN}},
      {"more individuals than a run of rows", 300, {0.0}, {}},
  };
  return all;
}

// Lane `lane`'s weights and grid point, as a driver stages them.
void stage(zonaris::blocks::SlopeBlocks& chains, int lane, const std::vector<double>& w, double x0,
           double y0) {
  for (std::size_t k = 0; k < w.size(); ++k) {
    chains.lane(lane)[static_cast<Index>(k) * chains.stride()] = w[k];
  }
  chains.stage(lane, x0, y0);
}

// The chain of one cell alone: its S, 2 x n_ind.
std::vector<double> alone(const double* coords, int n, const double* w, bool centred, double x0,
                          double y0) {
  const Owned x(centred ? zonaris::regression::design_centred(coords, n, x0, y0)
                        : zonaris::regression::design_raw(coords, n));
  zonaris::regression::SlopeChain chain;
  EXPECT_EQ(zonaris::regression::run_slope_chain(x.get(), w, n, chain), 0);
  return std::vector<double>(chain.slopes.get(), chain.slopes.get() + 2 * n);
}

void expect_chain_bits(const Case& c, std::uint64_t seed, bool centred, const char* path) {
  const zonaris::blocks::Kernels& kernels = zonaris::blocks::kernels();
  const auto cells = static_cast<std::size_t>(kernels.cells);
  const auto n = static_cast<std::size_t>(c.n_ind);
  Draws draw{seed};
  std::vector<double> coords(2 * n);
  for (double& v : coords) {
    v = c.coord_specials.empty() ? draw.next({0.0}, 4.0) : draw.next(c.coord_specials, 4.0);
  }
  zonaris::blocks::SlopeBlocks chains;
  ASSERT_TRUE(chains.allocate(kernels, coords.data(), c.n_ind, centred));
  zonaris::blocks::AlignedDoubles t;
  ASSERT_TRUE(t.allocate(static_cast<Index>(2 * cells * n)));
  for (std::size_t used = 1; used <= cells; ++used) {
    std::vector<std::vector<double>> weights(used);
    std::vector<double> x0(used), y0(used);
    for (std::size_t b = 0; b < used; ++b) {
      for (std::size_t k = 0; k < n; ++k) {
        const double w =
            c.weight_specials.empty() ? draw.next({1.0}, 1.0) : draw.next(c.weight_specials, 1.0);
        weights[b].push_back(c.weight_specials.empty() ? std::fabs(w) : w);
      }
      // Some grid points on an individual, where a design entry is zero.
      x0[b] = b % 3 == 0 ? coords[b % n] : draw.next({0.0}, 4.0);
      y0[b] = b % 3 == 0 ? coords[n + b % n] : draw.next({0.0}, 4.0);
      stage(chains, static_cast<int>(b), weights[b], x0[b], y0[b]);
    }
    int failed[zonaris::blocks::kMaxCells];
    bool finite[zonaris::blocks::kMaxCells];
    chains.run(static_cast<int>(used), t.get(), failed, finite);
    for (std::size_t b = 0; b < used; ++b) {
      SCOPED_TRACE(std::string(c.what) + ", " + path + " path, " + (centred ? "centred" : "raw") +
                   ", " + std::to_string(used) + " cells, lane " + std::to_string(b));
      EXPECT_EQ(failed[b], 0);
      const std::vector<double> s =
          alone(coords.data(), c.n_ind, weights[b].data(), centred, x0[b], y0[b]);
      bool all_finite = true;
      for (std::size_t k = 0; k < n; ++k) {
        const double* lane = t.get() + 2 * cells * k + 2 * b;
        ASSERT_TRUE(zonaris::test::same_bits(s.data() + 2 * k, lane, 2)) << "individual " << k;
        all_finite = all_finite && std::isfinite(s[2 * k]) && std::isfinite(s[2 * k + 1]);
      }
      EXPECT_EQ(finite[b], all_finite);
    }
  }
}

TEST(SlopeBlocks, EveryLaneHasItsCellsChainBitsOnEveryPath) {
  zonaris::test::on_every_kernel_path(0, [&](const char* path) {
    for (const Case& c : cases()) {
      for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        expect_chain_bits(c, seed, true, path);
        expect_chain_bits(c, seed, false, path);
      }
    }
  });
}

// All weights zero give a zero X^T W X, which the inversion answers with the
// identity: every operator entry is then a sum of zero products.
TEST(SlopeBlocks, ZeroWeightsGiveTheChainsZeroOperator) {
  zonaris::test::on_every_kernel_path(0, [&](const char* path) {
    SCOPED_TRACE(path);
    const std::vector<double> coords{0.5, -1.0, 2.0, 0.25, -0.75, 1.5};
    const std::vector<double> w(3, 0.0);
    const zonaris::blocks::Kernels& kernels = zonaris::blocks::kernels();
    zonaris::blocks::SlopeBlocks chains;
    ASSERT_TRUE(chains.allocate(kernels, coords.data(), 3, true));
    zonaris::blocks::AlignedDoubles t;
    ASSERT_TRUE(t.allocate(2 * static_cast<Index>(kernels.cells) * 3));
    stage(chains, 0, w, 0.1, 0.2);
    int failed[zonaris::blocks::kMaxCells];
    bool finite[zonaris::blocks::kMaxCells];
    chains.run(1, t.get(), failed, finite);
    const std::vector<double> s = alone(coords.data(), 3, w.data(), true, 0.1, 0.2);
    for (std::size_t k = 0; k < 3; ++k) {
      const double* lane = t.get() + 2 * static_cast<std::size_t>(kernels.cells) * k;
      EXPECT_TRUE(zonaris::test::same_bits(s.data() + 2 * k, lane, 2));
      EXPECT_EQ(std::fabs(s[2 * k]) + std::fabs(s[2 * k + 1]), 0.0);
    }
    EXPECT_TRUE(finite[0]);
  });
}

}  // namespace
