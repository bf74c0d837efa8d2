// Every allocation of every driver made to fail in turn: the cell where it
// happens gets the code of its stage, every other cell the value of a clean
// run, and nothing leaks.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/bits.hpp"
#include "support/allocation_seam.hpp"
#include "support/drivers.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::arm_allocations;
using zonaris::test::disarm_allocations;
using zonaris::test::live_allocations;
using zonaris::test::same_bits;

const double kHalfTurn = 3.1415926;
const double kSentinel = 777.0;

// Five individuals, a 3 x 2 grid, all cells admitted. The walk visits the
// cells in the order (0,0), (0,1), (1,0), (1,1), (2,0), (2,1).
const int kInd = 5, kNx = 3, kNy = 2;
const std::vector<std::size_t> kWalk{0, 3, 1, 4, 2, 5};
const std::vector<double> kCoords{0.1, 0.9, 0.4, 0.7, 0.2, 0.3, 0.5, 0.8, 0.1, 0.6};
const std::vector<double> kGridX{0.2, 0.5, 0.8}, kGridY{0.3, 0.7};
const std::vector<double> kMask(6, 1.0);
const std::vector<double> kTraits{1, 2, 3, 4, 5, 2, 2, 1, 0, 1};
const std::vector<double> kScores{0, 1, 1, 0, 1, 1, 0, 0, 1, 0};
const std::vector<double> kGenotypes{1, 2, 2, 1, 1, 2, 2, 1, 1, 1, 3, 4, 5, 3, 3, 4, 4, 5, 5, 3};
const std::vector<int> kAlleles{2, 3};
const std::vector<double> kDist{0.1, 0.2, 0.3, 0.4, 0.5, 0.5, 0.4, 0.3, 0.2, 0.1,
                                0.3, 0.3, 0.3, 0.3, 0.3, 0.9, 0.1, 0.5, 0.5, 0.2,
                                0.6, 0.6, 0.1, 0.2, 0.3, 0.2, 0.7, 0.3, 0.1, 0.4};
const double kBandwidth = 0.4;

using Surfaces = std::vector<std::vector<double>>;

int n_ind = kInd, two = 2, four = 4;
double bandwidth = kBandwidth;

// The drivers' arguments on the small map: two traits or dominant loci, two
// codominant loci; trait or locus 1, allele code 2.
Surfaces run(const char* name, int outputs) {
  const zonaris::test::Driver& d = zonaris::test::driver(name);
  zonaris::test::Inputs in = zonaris::test::map_inputs(kCoords.data(), kInd, kGridX.data(), kNx,
                                                       kGridY.data(), kNy, kMask.data(),
                                                       kDist.data(), kBandwidth);
  in.number = 1;
  in.allele = 2;
  switch (d.kind) {
    case zonaris::test::Kind::quantitative: in.data = kTraits.data(); in.n_columns = 2; break;
    case zonaris::test::Kind::dominant: in.data = kScores.data(); in.n_columns = 2; break;
    case zonaris::test::Kind::codominant:
      in.data = kGenotypes.data();
      in.n_columns = 4;
      in.n_alleles = kAlleles.data();
      break;
  }
  zonaris::test::Surfaces s(6, outputs, kSentinel);
  d.library(in, s.outputs());
  return s.all;
}

// Which allocation of a systemic call fails, and the code it must leave: one
// design matrix per call for the distance drivers, else one per cell.
struct Systemic {
  const char* name;
  bool shared_design;
  int per_cell;  // allocations of one cell
};

const std::vector<Systemic>& systemic_drivers() {
  static const std::vector<Systemic> all{
      {"wombling_quantit", false, 7},
      {"wombling_aflp", false, 7},
      // X, W, P, M, M^-1, S, the pair and one accumulator per locus.
      {"wombling_codo", false, 9},
      {"wombling_aflp_rg", true, 6},
      {"wombling_codo_rg", true, 8},
  };
  return all;
}

TEST(AllocationFailure, SystemicDriversWriteTheCodeOfTheFailedStage) {
  for (const Systemic& d : systemic_drivers()) {
    SCOPED_TRACE(d.name);
    arm_allocations(0);
    const Surfaces clean = run(d.name, 2);
    const long total = disarm_allocations();
    ASSERT_EQ(total, (d.shared_design ? 1 : 0) + 6L * d.per_cell);
    ASSERT_EQ(live_allocations(), 0);

    for (long fail = 1; fail <= total; ++fail) {
      SCOPED_TRACE(::testing::Message() << "allocation " << fail);
      arm_allocations(fail);
      const Surfaces s = run(d.name, 2);
      disarm_allocations();
      EXPECT_EQ(live_allocations(), 0);

      if (d.shared_design && fail == 1) {
        // Without the call's design matrix every admitted cell fails stage 1
        // and keeps its angle.
        EXPECT_TRUE(same_bits(std::vector<double>(6, -1.0), s[0]));
        EXPECT_TRUE(same_bits(std::vector<double>(6, kSentinel), s[1]));
        continue;
      }
      // Position within the cell's allocations in the order X, W, P, M, M^-1,
      // S, pair, accumulators; the distance drivers have no X per cell.
      const long index = fail - 1 - (d.shared_design ? 1 : 0);
      const std::size_t failed_cell = kWalk[static_cast<std::size_t>(index / d.per_cell)];
      long position = index % d.per_cell + (d.shared_design ? 1 : 0);
      const double code = position <= 1 ? -1.0 : -static_cast<double>(std::min(position, 6L));
      for (std::size_t c = 0; c < 6; ++c) {
        if (c == failed_cell) {
          EXPECT_TRUE(same_bits(code, s[0][c]));
          EXPECT_TRUE(same_bits(kSentinel, s[1][c]));
        } else {
          EXPECT_TRUE(same_bits(clean[0][c], s[0][c])) << "cell " << c;
          EXPECT_TRUE(same_bits(clean[1][c], s[1][c])) << "cell " << c;
        }
      }
    }
  }
}

struct Single {
  const char* name;
  int outputs;
};

const std::vector<Single>& single_drivers() {
  static const std::vector<Single> all{
      {"systemic_allelic_quantit", 2},  {"systemic_allelic_codom", 2},
      {"systemic_allelic_dom", 4},      {"systemic_allelic_codom_rg", 2},
      {"systemic_allelic_dom_rg", 4},
  };
  return all;
}

TEST(AllocationFailure, SingleVariableDriversMarkTheFailedCell) {
  constexpr long kPerCell = 6;  // X, W, P, M, M^-1, S
  for (const Single& d : single_drivers()) {
    SCOPED_TRACE(d.name);
    arm_allocations(0);
    const Surfaces clean = run(d.name, d.outputs);
    ASSERT_EQ(disarm_allocations(), 6 * kPerCell);
    for (long fail = 1; fail <= 6 * kPerCell; ++fail) {
      SCOPED_TRACE(::testing::Message() << "allocation " << fail);
      arm_allocations(fail);
      const Surfaces s = run(d.name, d.outputs);
      disarm_allocations();
      EXPECT_EQ(live_allocations(), 0);
      const std::size_t failed_cell = kWalk[static_cast<std::size_t>((fail - 1) / kPerCell)];
      for (std::size_t c = 0; c < 6; ++c) {
        for (std::size_t o = 0; o < s.size(); ++o) {
          // Magnitudes sit at even positions, angles at odd ones.
          const double failed = o % 2 == 0 ? -1.0 : -kHalfTurn;
          EXPECT_TRUE(same_bits(c == failed_cell ? failed : clean[o][c], s[o][c]))
              << "cell " << c << ", surface " << o;
        }
      }
    }
  }
}

TEST(AllocationFailure, BuildingBlocksReturnNull) {
  const std::vector<double> a{1, 2, 3, 4, 5, 6, 7, 8, 10};
  std::vector<double> scratch = a;
  int three = 3;
  const double x0 = 0.5, zero_slopes[10] = {};
  const std::vector<std::function<double*()>> blocks{
      [&] { return produit(a.data(), &three, &three, a.data(), &three, &three); },
      [&] { return produit_restr(a.data(), &three, &three, a.data(), &three, &three); },
      [&] { return produit_diag_transp(a.data(), &three, &three, a.data()); },
      [&] { return inverse(scratch.data(), &three, &three); },
      [&] { return calc_X(kCoords.data(), &n_ind, &x0, &x0); },
      [&] { return calc_X_ps(kCoords.data(), &n_ind); },
      [&] { return calc_W(kCoords.data(), &n_ind, &x0, &x0, &bandwidth); },
      [&] { return calc_W_rg(kDist.data(), &n_ind, 1, 1, &bandwidth, 3); },
      [&] { return systemic_quantit(kTraits.data(), &n_ind, &two, zero_slopes); },
      [&] { return systemic_aflp(kScores.data(), &n_ind, &two, zero_slopes); },
      [&] { return systemic_codo(kGenotypes.data(), &n_ind, &four, 5, kAlleles.data(), zero_slopes); },
  };
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    arm_allocations(0);
    std::free(blocks[b]());
    const long total = disarm_allocations();
    for (long fail = 1; fail <= total; ++fail) {
      SCOPED_TRACE(::testing::Message() << "block " << b << ", allocation " << fail);
      arm_allocations(fail);
      EXPECT_EQ(blocks[b](), nullptr);
      disarm_allocations();
      EXPECT_EQ(live_allocations(), 0);
    }
  }
}

}  // namespace
