// The seeded fixtures of tests/fixtures/support, on which a map without
// support checks shows spikes, and the bundled examples, whose supported
// values must stay the drivers' bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/scene.hpp"
#include "analysis/tables.hpp"
#include "support/bits.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::Driver;
using zonaris::test::Inputs;
using zonaris::test::Kind;
using zonaris::test::MapCall;
using zonaris::test::read_table;
using zonaris::test::same_bits;
using zonaris::test::Surfaces;
using zonaris::test::Table;

const std::string kFixtures = ZONARIS_SUPPORT_FIXTURES;
const std::string kExamples = ZONARIS_EXAMPLES;
const zna_support_thresholds kNone = {sizeof(zna_support_thresholds), 0.0, 0.0, 0.0};

MapCall call_for(const Table& t, int kind, double bandwidth, int n = 41, double margin = 0.0) {
  MapCall call;
  call.samples.kind = kind;
  call.samples.n_ind = t.n_ind;
  call.samples.n_col = t.n_col;
  call.samples.coords = t.coords.data();
  call.samples.data = t.data.data();
  call.samples.n_alleles = t.n_alleles.data();
  call.options.bandwidth = bandwidth;
  call.span(t.x_lo - margin, t.x_hi + margin, n, t.y_lo - margin, t.y_hi + margin, n);
  return call;
}

double median_value(const MapCall& c) {
  std::vector<double> v;
  for (std::size_t k = 0; k < c.cells(); ++k) {
    if (c.status[k] == ZNA_CELL_VALUE) v.push_back(c.m[k]);
  }
  std::sort(v.begin(), v.end());
  return v.empty() ? std::nan("") : v[v.size() / 2];
}

// Site-pooled data at a small bandwidth: cells resting on one or two sites
// spike. Every spike (10 times the median of the same map without
// thresholds) must be unsupported; a bandwidth six times larger keeps at
// least 95% of the cells.
TEST(BadCases, SitePooledSpikesAreUnsupported) {
  const Table t = read_table(kFixtures + "/site_pooled.csv", true);
  ASSERT_EQ(t.n_ind, 229);
  MapCall raw = call_for(t, ZNA_CODOMINANT, 10.0);
  raw.options.support = &kNone;
  ASSERT_EQ(raw.run(), ZNA_OK);
  MapCall checked = call_for(t, ZNA_CODOMINANT, 10.0);
  ASSERT_EQ(checked.run(), ZNA_OK);

  const double median = median_value(raw);
  int spikes = 0;
  for (std::size_t c = 0; c < raw.cells(); ++c) {
    if (raw.status[c] == ZNA_CELL_VALUE && raw.m[c] > 10.0 * median) {
      ++spikes;
      EXPECT_EQ(checked.status[c], ZNA_CELL_UNSUPPORTED) << "cell " << c << ": " << raw.m[c];
    }
    if (checked.status[c] == ZNA_CELL_VALUE) {
      EXPECT_TRUE(same_bits(raw.m[c], checked.m[c]));
    }
  }
  EXPECT_GT(spikes, 0) << "the fixture no longer shows the fault";

  MapCall wide = call_for(t, ZNA_CODOMINANT, 60.0);
  ASSERT_EQ(wide.run(), ZNA_OK);
  EXPECT_GE(static_cast<double>(wide.count(ZNA_CELL_VALUE)),
            0.95 * static_cast<double>(wide.cells()));
}

// Samples along a line under a mask of cells near them, two individuals,
// far cells and a bandwidth at which every weight underflows: every admitted
// cell is unsupported, none reads as a value.
TEST(BadCases, CellsWithoutAPlaneOrWeightAreUnsupported) {
  struct Case {
    const char* name;
    const char* file;
    double bandwidth;
    double margin;  // grid beyond the samples' extent
    double near;    // > 0: admit only cells within this distance of a sample
    bool far_only;  // check only cells farther than 50 bandwidths from every sample
  };
  const Case cases[] = {
      {"collinear under a near mask", "collinear.csv", 10.0, 0.0, 5.0, false},
      {"two individuals", "two_individuals.csv", 5.0, 10.0, 0.0, false},
      {"bandwidth 1e-300", "spread.csv", 1e-300, 0.0, 0.0, false},
      {"far cells", "spread.csv", 1.0, 2000.0, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Table t = read_table(kFixtures + "/" + c.file, false);
    MapCall call = call_for(t, ZNA_QUANTITATIVE, c.bandwidth, 41, c.margin);
    const auto nearest = [&](std::size_t cell) {
      const double gx = call.grid_x[cell % call.grid_x.size()];
      const double gy = call.grid_y[cell / call.grid_x.size()];
      double best = HUGE_VAL;
      const auto n = static_cast<std::size_t>(t.n_ind);
      for (std::size_t k = 0; k < n; ++k) {
        best = std::min(best, std::hypot(t.coords[k] - gx, t.coords[k + n] - gy));
      }
      return best;
    };
    if (c.near > 0) {
      for (std::size_t cell = 0; cell < call.cells(); ++cell) {
        call.mask.push_back(nearest(cell) <= c.near ? 1.0 : 0.0);
      }
    }
    ASSERT_EQ(call.run(), ZNA_OK);
    long checked = 0;
    for (std::size_t cell = 0; cell < call.cells(); ++cell) {
      if (call.status[cell] == ZNA_CELL_MASKED) continue;
      if (c.far_only && nearest(cell) < 50.0 * c.bandwidth) continue;
      ++checked;
      EXPECT_EQ(call.status[cell], ZNA_CELL_UNSUPPORTED) << "cell " << cell;
      EXPECT_TRUE(std::isnan(call.m[cell]));
      if (c.far_only || c.bandwidth < 1e-100) {
        EXPECT_FALSE(call.n_eff[cell] > 0.0);
      }
    }
    EXPECT_GT(checked, 20);
  }
}

// The bundled examples: bandwidth 15% of the extent over their bounding box.
// Every supported cell holds the systemic driver's bits, and most cells are
// supported.
TEST(BadCases, ExamplesKeepTheDriversBits) {
  struct Case {
    const char* file;
    Kind kind;
  };
  const Case cases[] = {{"quantitative.csv", Kind::quantitative},
                        {"dominant.csv", Kind::dominant},
                        {"codominant-split.csv", Kind::codominant}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Table t = read_table(kExamples + "/" + c.file, c.kind == Kind::codominant, 3);
    const double h = 0.15 * std::max(t.x_hi - t.x_lo, t.y_hi - t.y_lo);
    MapCall call = call_for(t, zonaris::test::zna_kind(c.kind), h, 30);
    zna_error e;
    ASSERT_EQ(call.run(nullptr, &e), ZNA_OK) << e.message;

    // The drivers read -1.0 for a missing trait or score.
    std::vector<double> core = t.data;
    for (double& v : core) {
      if (std::isnan(v)) v = -1.0;
    }
    const std::vector<double> mask(call.cells(), 1.0);
    const Driver& d = zonaris::test::driver(c.kind, true, false);
    Inputs in = zonaris::test::map_inputs(t.coords.data(), t.n_ind, call.grid_x.data(), 30,
                                          call.grid_y.data(), 30, mask.data(), nullptr, h);
    in.data = core.data();
    in.n_columns = t.n_col;
    in.n_alleles = t.n_alleles.data();
    Surfaces out(call.cells(), 4);  // four: with two, GCC 12 warns wrongly (-Warray-bounds)
    d.library(in, out.outputs());
    const std::vector<double>&m = out[0], &a = out[1];
    for (std::size_t cell = 0; cell < call.cells(); ++cell) {
      if (call.status[cell] != ZNA_CELL_VALUE) continue;
      EXPECT_TRUE(same_bits(m[cell], call.m[cell])) << "cell " << cell;
      EXPECT_TRUE(same_bits(a[cell], call.a[cell])) << "cell " << cell;
    }
    EXPECT_GE(static_cast<double>(call.count(ZNA_CELL_VALUE)),
              0.8 * static_cast<double>(call.cells()));
  }
}

}  // namespace
