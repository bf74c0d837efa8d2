// Every allocation of every driver made to fail in turn: the cell it belongs
// to gets the code of its stage, every other cell the value of a clean run,
// and nothing leaks.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/allocation_seam.hpp"
#include "support/bits.hpp"
#include "support/drivers.hpp"
#include "support/kernel_paths.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::arm_allocations;
using zonaris::test::disarm_allocations;
using zonaris::test::live_allocations;
using zonaris::test::same_bits;

const double kHalfTurn = 3.1415926;
const double kSentinel = 777.0;

// Five individuals, a 3 x 2 grid, all cells admitted.
const int kInd = 5, kNx = 3, kNy = 2;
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
  zonaris::test::Inputs in =
      zonaris::test::map_inputs(kCoords.data(), kInd, kGridX.data(), kNx, kGridY.data(), kNy,
                                kMask.data(), kDist.data(), kBandwidth);
  in.number = 1;
  in.allele = 2;
  switch (d.kind) {
    case zonaris::test::Kind::quantitative:
      in.data = kTraits.data();
      in.n_columns = 2;
      break;
    case zonaris::test::Kind::dominant:
      in.data = kScores.data();
      in.n_columns = 2;
      break;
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

const std::vector<const char*> kSystemic{"wombling_quantit", "wombling_aflp", "wombling_codo",
                                         "wombling_aflp_rg", "wombling_codo_rg"};

// The contract is each cell's result, not the sequence of allocations behind
// it: with any one allocation failed, every cell holds its clean result or the
// code (-1 to -6) of the stage that could not run for it, its angle then left
// as the caller had it. A failure belongs to one cell, except the design
// matrix a distance driver builds once for all cells (stage 1 everywhere);
// block memory and compact data that cannot be had cost no result at all.
TEST(AllocationFailure, SystemicDriversGiveEachCellItsResultOrItsStageCode) {
  // On every kernel path: the blocks change what is allocated, not the contract.
  zonaris::test::on_every_kernel_path(0, [&](const char* path) {
    SCOPED_TRACE(path);
    for (const char* name : kSystemic) {
      SCOPED_TRACE(name);
      arm_allocations(0);
      const Surfaces clean = run(name, 2);
      const long total = disarm_allocations();
      ASSERT_EQ(live_allocations(), 0);
      ASSERT_GT(total, 6);

      // The sweep must reach both kinds: allocations of a cell's own stages and
      // allocations whose failure costs nothing.
      long with_codes = 0, without_codes = 0;
      for (long fail = 1; fail <= total; ++fail) {
        SCOPED_TRACE(::testing::Message() << "allocation " << fail);
        arm_allocations(fail);
        const Surfaces s = run(name, 2);
        disarm_allocations();
        EXPECT_EQ(live_allocations(), 0);

        std::vector<double> codes;
        for (std::size_t c = 0; c < 6; ++c) {
          if (same_bits(clean[0][c], s[0][c]) && same_bits(clean[1][c], s[1][c])) continue;
          const double code = s[0][c];
          EXPECT_TRUE(code == std::floor(code) && code >= -6.0 && code <= -1.0)
              << "cell " << c << ": " << code;
          EXPECT_TRUE(same_bits(kSentinel, s[1][c])) << "cell " << c;
          codes.push_back(code);
        }
        const bool every_cell_stage_1 =
            codes.size() == 6 &&
            std::all_of(codes.begin(), codes.end(), [](double v) { return v == -1.0; });
        EXPECT_TRUE(codes.size() <= 1 || every_cell_stage_1) << codes.size() << " cells failed";
        ++(codes.empty() ? without_codes : with_codes);
      }
      EXPECT_GT(with_codes, 0);
      EXPECT_GT(without_codes, 0);
    }
  });
}

struct Single {
  const char* name;
  int outputs;
};

const std::vector<Single>& single_drivers() {
  static const std::vector<Single> all{
      {"systemic_allelic_quantit", 2},  {"systemic_allelic_codom", 2},  {"systemic_allelic_dom", 4},
      {"systemic_allelic_codom_rg", 2}, {"systemic_allelic_dom_rg", 4},
  };
  return all;
}

// As for the systemic drivers: every cell holds its clean result or, when an
// allocation of its own chain failed, the failure mark on every surface
// (magnitude -1.0, angle direction(0, 0)); a failed block costs no result.
TEST(AllocationFailure, SingleVariableDriversMarkOnlyTheCellWhoseChainFailed) {
  // On every kernel path: the blocks change what is allocated, not the contract.
  zonaris::test::on_every_kernel_path(0, [&](const char* path) {
    SCOPED_TRACE(path);
    for (const Single& d : single_drivers()) {
      SCOPED_TRACE(d.name);
      arm_allocations(0);
      const Surfaces clean = run(d.name, d.outputs);
      const long total = disarm_allocations();
      ASSERT_GT(total, 6);
      long with_marks = 0, without_marks = 0;
      for (long fail = 1; fail <= total; ++fail) {
        SCOPED_TRACE(::testing::Message() << "allocation " << fail);
        arm_allocations(fail);
        const Surfaces s = run(d.name, d.outputs);
        disarm_allocations();
        EXPECT_EQ(live_allocations(), 0);
        int marked = 0;
        for (std::size_t c = 0; c < 6; ++c) {
          bool clean_cell = true;
          for (std::size_t o = 0; o < s.size(); ++o) clean_cell &= same_bits(clean[o][c], s[o][c]);
          if (clean_cell) continue;
          ++marked;
          for (std::size_t o = 0; o < s.size(); ++o) {
            // Magnitudes sit at even positions, angles at odd ones.
            const double failed = o % 2 == 0 ? -1.0 : -kHalfTurn;
            EXPECT_TRUE(same_bits(failed, s[o][c])) << "cell " << c << ", surface " << o;
          }
        }
        EXPECT_LE(marked, 1);
        ++(marked == 0 ? without_marks : with_marks);
      }
      EXPECT_GT(with_marks, 0);
      EXPECT_GT(without_marks, 0);
    }
  });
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
      [&] {
        return systemic_codo(kGenotypes.data(), &n_ind, &four, 5, kAlleles.data(), zero_slopes);
      },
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
