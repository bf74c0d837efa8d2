// The surfaces zonaris-map computes through the analysis library, in tiles on
// several threads, against one whole-grid call of the core's driver: every
// supported value bit for bit, for every driver the program uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/significance.hpp"
#include "distributed/bands.hpp"
#include "distributed/permutation_job.hpp"
#include "genotype_columns.hpp"
#include "grid/grid.hpp"
#include "grid/mask.hpp"
#include "input/csv_table.hpp"
#include "input/samples.hpp"
#include "support/drivers.hpp"
#include "support/raw_bits.hpp"

namespace zmap {
namespace {

using zonaris::test::bits;

Samples example(Kind kind) {
  const char* file = kind == ZNA_QUANTITATIVE ? "/quantitative.csv"
                     : kind == ZNA_DOMINANT   ? "/dominant.csv"
                                              : "/codominant.csv";
  SampleOptions o;
  o.kind = kind;
  o.ignore = {"id"};
  o.minus_one_as_missing = true;
  return read_samples(read_csv(std::string(ZONARIS_EXAMPLES_DIR) + file, ','), o);
}

// A small irregular grid with a mask that leaves holes, and made-up
// distances that differ from cell to cell.
struct Fixture {
  Samples samples;
  Grid grid;
  std::vector<double> mask;
  std::vector<double> dist;

  explicit Fixture(Kind kind) : samples(example(kind)) {
    GridOptions g;
    g.cells = 23;
    grid = make_grid(samples, g);
    mask = make_mask("hull", grid, samples, ',');
    for (std::size_t c = 0; c < mask.size(); c += 7) mask[c] = 0.0;
    const auto n = static_cast<std::size_t>(samples.n_ind);
    dist.resize(n * grid.cells());
    for (int j = 0; j < grid.n_y(); ++j) {
      for (int i = 0; i < grid.n_x(); ++i) {
        for (std::size_t k = 0; k < n; ++k) {
          const double dx = samples.x(static_cast<int>(k)) - grid.x[static_cast<std::size_t>(i)];
          const double dy = samples.y(static_cast<int>(k)) - grid.y[static_cast<std::size_t>(j)];
          dist[k + n * grid.index(i, j)] = std::abs(dx) + 1.5 * std::abs(dy);
        }
      }
    }
  }
};

struct Whole {
  std::vector<double> magnitude, angle, magnitude_0, angle_0;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The plain whole-grid call the tiles must reproduce.
Whole whole_grid(const Fixture& f, const Analysis& a) {
  const Samples& s = f.samples;
  Whole w;
  const std::size_t cells = f.grid.cells();
  w.magnitude.assign(cells, nan);
  w.angle.assign(cells, nan);
  w.magnitude_0.assign(cells, nan);
  w.angle_0.assign(cells, nan);
  namespace zt = zonaris::test;
  const zt::Kind kind = a.kind == ZNA_QUANTITATIVE ? zt::Kind::quantitative
                        : a.kind == ZNA_DOMINANT   ? zt::Kind::dominant
                                                   : zt::Kind::codominant;
  const zt::Driver& driver =
      zt::driver(kind, a.systemic, kind != zt::Kind::quantitative && a.distance_based);
  zt::Inputs in =
      zt::map_inputs(s.coords.data(), s.n_ind, f.grid.x.data(), f.grid.n_x(), f.grid.y.data(),
                     f.grid.n_y(), f.mask.data(), f.dist.data(), a.bandwidth);
  const std::vector<double> columns =
      s.kind == ZNA_CODOMINANT ? genotype_columns(s) : std::vector<double>();
  in.data = s.kind == ZNA_CODOMINANT ? columns.data() : s.data.data();
  in.n_alleles = s.n_alleles.data();
  in.n_columns = s.n_col;
  in.number = a.variable;
  in.allele = a.allele_code;
  driver.library(in, {w.magnitude.data(), w.angle.data(), w.magnitude_0.data(), w.angle_0.data()});
  return w;
}

void expect_same(const Fixture& f, const Surface& s, const std::vector<double>& magnitude,
                 const std::vector<double>& angle) {
  std::size_t computed = 0;
  for (std::size_t c = 0; c < f.grid.cells(); ++c) {
    SCOPED_TRACE("cell " + std::to_string(c));
    if (f.mask[c] != 1.0) {
      EXPECT_EQ(s.status[c], status_masked);
      continue;
    }
    if (s.status[c] < 0) {
      EXPECT_EQ(static_cast<double>(s.status[c]), magnitude[c]);
      continue;
    }
    // Unsupported and not-finite cells keep no value; the others keep the
    // driver's bits.
    if (s.status[c] == status_unsupported || s.status[c] == status_not_finite) {
      EXPECT_TRUE(std::isnan(s.magnitude[c]));
      continue;
    }
    ASSERT_EQ(s.status[c], status_ok);
    ++computed;
    EXPECT_EQ(bits(s.magnitude[c]), bits(magnitude[c]));
    EXPECT_EQ(bits(s.angle[c]), bits(angle[c]));
  }
  EXPECT_GT(computed, f.grid.cells() / 4);
}

struct Case {
  const char* name;
  Kind kind;
  bool systemic;
  bool distance_based;
  int variable;
  int allele_index;  // within the locus
};

Analysis analysis_of(const Case& c, const Fixture& f) {
  Analysis a;
  a.kind = c.kind;
  a.systemic = c.systemic;
  a.distance_based = c.distance_based;
  a.variable = c.variable;
  if (c.kind == ZNA_CODOMINANT && !c.systemic) {
    a.allele_code =
        f.samples.loci[static_cast<std::size_t>(c.variable - 1)].first_code + c.allele_index;
  }
  a.bandwidth = 9.0;
  return a;
}

class TilingTest : public ::testing::TestWithParam<Case> {};

TEST_P(TilingTest, TilesOnManyThreadsEqualOneWholeGridCall) {
  const Case& c = GetParam();
  const Fixture f(c.kind);
  const Analysis a = analysis_of(c, f);
  const AnalysisInputs in{f.samples, f.grid, f.mask, &f.dist};
  const Whole w = whole_grid(f, a);
  // Uneven tiles that do not divide the grid, on more threads than tiles.
  for (const int side : {1, 5, 1000}) {
    SCOPED_TRACE("tile side " + std::to_string(side));
    const std::vector<Surface> tiled = compute(in, a, side, 8, [](std::size_t, std::size_t) {});
    expect_same(f, tiled[0], w.magnitude, w.angle);
    if (c.kind == ZNA_DOMINANT && !c.systemic) {
      ASSERT_EQ(tiled.size(), 2u);
      expect_same(f, tiled[1], w.magnitude_0, w.angle_0);
    }
  }
}

// The ranks of an MPI run compute bands of rows; placed together they must
// hold the whole grid's bits, whatever the number of ranks and bands.
TEST_P(TilingTest, BandsOfRowsPlacedTogetherEqualOneWholeGridCall) {
  const Case& c = GetParam();
  const Fixture f(c.kind);
  const Analysis a = analysis_of(c, f);
  const AnalysisInputs in{f.samples, f.grid, f.mask, c.distance_based ? &f.dist : nullptr};
  const Whole w = whole_grid(f, a);
  for (const int ranks : {1, 3}) {
    SCOPED_TRACE("ranks " + std::to_string(ranks));
    std::vector<Surface> placed = prepare_surfaces(in, a);
    for (const Band& band : plan_bands(f.grid, ranks)) {
      Buffer result;
      compute_band(in, a, band, 4, 2, result);
      place_band(result, band, f.grid, placed);
    }
    expect_same(f, placed[0], w.magnitude, w.angle);
    if (c.kind == ZNA_DOMINANT && !c.systemic) expect_same(f, placed[1], w.magnitude_0, w.angle_0);
  }
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](double x, double y) { return bits(x) == bits(y); });
}

// The permutation test in bands of rows, as the ranks run it (a band with no
// cell to test among them), put together by the leader: every byte of the
// one-process test.
TEST(TestedBandsTest, BandsTestedAloneAndCombinedEqualTheWholeGridsTest) {
  const Case cases[] = {{"wombling_codo", ZNA_CODOMINANT, true, false, 0, 0},
                        {"allelic_dom_rg", ZNA_DOMINANT, false, true, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f(c.kind);
    const Analysis a = analysis_of(c, f);
    const AnalysisInputs in{f.samples, f.grid, f.mask, c.distance_based ? &f.dist : nullptr};
    PermutationOptions test;
    test.permutations = 19;
    test.seed = 3;
    test.cluster_z = 1.0;  // objects in most permutations, many across bands
    std::vector<int> strata(static_cast<std::size_t>(f.samples.n_ind));
    for (std::size_t k = 0; k < strata.size(); ++k) strata[k] = static_cast<int>(k % 2);
    const std::vector<int>* by_strata = c.distance_based ? &strata : nullptr;
    NullDistribution one;
    const std::vector<Surface> whole = compute_with_test(
        in, a, test, by_strata, 0, 2, [](std::size_t, std::size_t) {}, one);
    ASSERT_FALSE(one.boundaries.objects.empty());

    // Rows one by one (the first holds no cell to test), and the leader's
    // own cut.
    const std::vector<Band> by_row = plan_bands(f.grid, 3);
    ASSERT_EQ(by_row.size(), static_cast<std::size_t>(f.grid.n_y()));
    for (const std::vector<Band>& split :
         {plan_bands(f.grid, 1), by_row, plan_test_bands(f.grid, f.mask, 2, 1)}) {
      SCOPED_TRACE(std::to_string(split.size()) + " bands");
      TestedBands bands(in, a, test, split);
      // Placed last band first: the order results arrive in is any.
      for (std::size_t unit = bands.bands().size(); unit-- > 0;) {
        Buffer result;
        test_band(in, a, test, by_strata, bands.bands()[unit], 4, 1, result);
        bands.place(unit, result);
      }
      if (split.size() == by_row.size()) {
        const auto row_end = whole[0].status.begin() + f.grid.n_x();
        EXPECT_EQ(std::count(whole[0].status.begin(), row_end, status_ok), 0)
            << "the first row should hold no cell to test";
      }
      NullDistribution combined;
      const std::vector<Surface> put_together = bands.combine(combined);
      ASSERT_EQ(put_together.size(), whole.size());
      for (std::size_t s = 0; s < whole.size(); ++s) {
        EXPECT_EQ(put_together[s].status, whole[s].status);
        for (const auto member :
             {&Surface::magnitude, &Surface::angle, &Surface::p, &Surface::p_fwer, &Surface::q}) {
          const std::vector<double>& expected = whole[s].*member;
          const std::vector<double>& got = put_together[s].*member;
          EXPECT_TRUE(same_bits(got, expected));
        }
      }
      EXPECT_TRUE(same_bits(combined.maxima, one.maxima));
      // The objects of a test in parts: the bands' raised cells grouped together.
      const Boundaries& got = combined.boundaries;
      ASSERT_EQ(got.objects.size(), one.boundaries.objects.size());
      EXPECT_EQ(std::memcmp(got.objects.data(), one.boundaries.objects.data(),
                            got.objects.size() * sizeof(zna_boundary_object)),
                0);
      EXPECT_EQ(got.object_of_cell, one.boundaries.object_of_cell);
      EXPECT_EQ(got.singletons, one.boundaries.singletons);
      EXPECT_EQ(bits(combined.global_p), bits(one.global_p));
      EXPECT_EQ(bits(combined.observed_maximum), bits(one.observed_maximum));
      EXPECT_EQ(combined.tested_cells, one.tested_cells);
      EXPECT_EQ(combined.generator, one.generator);
    }
  }
}

// The test's bands cover the grid in order, one at least for every rank, 16
// per rank at most, and share the admitted cells out evenly.
TEST(TestedBandsTest, TestBandsCoverTheGridAndShareItsCells) {
  const auto grid_of = [](int n) {
    Grid g;
    for (int i = 0; i < n; ++i) g.x.push_back(i);
    g.y = g.x;
    return g;
  };
  struct Shape {
    int side, ranks;
    unsigned threads;
    std::size_t bands;
  };
  // 40 x 40 with 960 cells admitted: 7 bands of 128 cells for 4 threads, no
  // fewer than one per rank for 16 threads, 16 per rank at most for one.
  for (const Shape c : {Shape{40, 3, 4, 7}, Shape{40, 2, 16, 2}, Shape{40, 1, 1, 16}}) {
    SCOPED_TRACE(std::to_string(c.side) + " rows, " + std::to_string(c.ranks) + " ranks");
    const Grid g = grid_of(c.side);
    std::vector<double> mask(g.cells(), 1.0);
    for (std::size_t cell = 0; cell < mask.size(); ++cell) {
      if (cell % 5 == 0 || cell < g.cells() / 4) mask[cell] = 0.0;  // a sparse top quarter
    }
    const std::vector<Band> bands = plan_test_bands(g, mask, c.ranks, c.threads);
    ASSERT_EQ(bands.size(), c.bands);
    int next = 0;
    std::size_t fewest = g.cells(), most = 0;
    for (const Band& b : bands) {
      EXPECT_EQ(b.j0, next);
      EXPECT_GT(b.j1, b.j0);
      next = b.j1;
      fewest = std::min(fewest, admitted_cells(b, g, mask));
      most = std::max(most, admitted_cells(b, g, mask));
    }
    EXPECT_EQ(next, g.n_y());
    EXPECT_LE(most - fewest, 2 * static_cast<std::size_t>(c.side)) << "rows cut unevenly";
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDriver, TilingTest,
    ::testing::Values(Case{"wombling_quantit", ZNA_QUANTITATIVE, true, false, 0, 0},
                      Case{"wombling_aflp", ZNA_DOMINANT, true, false, 0, 0},
                      Case{"wombling_codo", ZNA_CODOMINANT, true, false, 0, 0},
                      Case{"wombling_aflp_rg", ZNA_DOMINANT, true, true, 0, 0},
                      Case{"wombling_codo_rg", ZNA_CODOMINANT, true, true, 0, 0},
                      Case{"allelic_quantit", ZNA_QUANTITATIVE, false, false, 2, 0},
                      Case{"allelic_dom", ZNA_DOMINANT, false, false, 3, 0},
                      Case{"allelic_dom_rg", ZNA_DOMINANT, false, true, 3, 0},
                      Case{"allelic_codom", ZNA_CODOMINANT, false, false, 2, 1},
                      Case{"allelic_codom_rg", ZNA_CODOMINANT, false, true, 2, 1}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zmap
