// Gridded surfaces against the exported drivers: every admitted cell that
// the library gives a value holds the driver's bits, every other cell has the
// status that explains why, and threads and tiles change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "analysis/scene.hpp"
#include "support/bits.hpp"
#include "zonaris.h"
#include "zonaris_analysis.h"

namespace {

using zonaris::test::MapCall;
using zonaris::test::Sample;
using zonaris::test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Analysis {
  const char* name;
  int kind;
  int analysis;
  bool distance;
};

const Analysis kAnalyses[] = {
    {"systemic quantitative", ZNA_QUANTITATIVE, ZNA_SYSTEMIC, false},
    {"systemic dominant", ZNA_DOMINANT, ZNA_SYSTEMIC, false},
    {"systemic dominant, distances", ZNA_DOMINANT, ZNA_SYSTEMIC, true},
    {"systemic codominant", ZNA_CODOMINANT, ZNA_SYSTEMIC, false},
    {"systemic codominant, distances", ZNA_CODOMINANT, ZNA_SYSTEMIC, true},
    {"one trait", ZNA_QUANTITATIVE, ZNA_VARIABLE, false},
    {"one allele", ZNA_CODOMINANT, ZNA_VARIABLE, false},
    {"one allele, distances", ZNA_CODOMINANT, ZNA_VARIABLE, true},
    {"one dominant locus", ZNA_DOMINANT, ZNA_VARIABLE, false},
    {"one dominant locus, distances", ZNA_DOMINANT, ZNA_VARIABLE, true},
};

// The random sample made acceptable to the checks: dominant scores other
// than 0, 1 and -1 become missing, an odd codominant column is dropped. The
// library reads NaN as missing where the drivers read -1.0, so the drivers
// get `core` data with NaN replaced.
struct Inputs {
  Sample s;
  std::vector<double> data, core;
  int n_col = 0;
  int variable = 1;
  int allele = 0;
};

Inputs inputs_for(const Analysis& a, unsigned seed) {
  Inputs in;
  in.s = zonaris::test::random_sample(seed);
  const Sample& s = in.s;
  if (a.kind == ZNA_QUANTITATIVE) {
    in.data = s.traits;
    in.n_col = s.n_var;
  } else if (a.kind == ZNA_DOMINANT) {
    in.data = s.scores;
    for (double& v : in.data) {
      if (!(v == 0.0 || v == 1.0 || v == -1.0)) v = kNaN;
    }
    in.n_col = s.n_var;
  } else {
    in.n_col = s.n_col - s.n_col % 2;
    in.data.assign(s.genotypes.begin(),
                   s.genotypes.begin() + static_cast<long>(s.n_ind) * in.n_col);
  }
  in.core = in.data;
  for (double& v : in.core) {
    if (std::isnan(v) && a.kind == ZNA_QUANTITATIVE) v = -1.0;
  }
  in.variable = 1 + static_cast<int>(seed % static_cast<unsigned>(
                        std::max(1, a.kind == ZNA_CODOMINANT ? in.n_col / 2 : in.n_col)));
  if (a.kind == ZNA_CODOMINANT && in.n_col > 0) {
    // The first code present at the locus.
    const std::size_t n = static_cast<std::size_t>(s.n_ind);
    for (std::size_t e = 0; e < 2 * n && in.allele == 0; ++e) {
      in.allele = static_cast<int>(in.data[n * (2 * static_cast<std::size_t>(in.variable) - 2) + e]);
    }
  }
  return in;
}

// The exported driver of the analysis: magnitude, angle and for a dominant
// locus the band-absent pair.
void run_driver(const Analysis& a, Inputs& in, std::vector<double>& m, std::vector<double>& an,
                std::vector<double>& m0, std::vector<double>& a0) {
  Sample& s = in.s;
  const double* d = in.core.data();
  const double* dist = s.dist.data();
  if (a.analysis == ZNA_SYSTEMIC) {
    if (a.kind == ZNA_QUANTITATIVE) {
      wombling_quantit(d, s.coords.data(), &s.n_ind, &in.n_col, s.grid_x.data(), &s.n_x,
                       s.grid_y.data(), &s.n_y, s.mask.data(), &s.bandwidth, m.data(), an.data());
    } else if (a.kind == ZNA_DOMINANT && !a.distance) {
      wombling_aflp(d, s.coords.data(), &s.n_ind, &in.n_col, s.grid_x.data(), &s.n_x,
                    s.grid_y.data(), &s.n_y, s.mask.data(), &s.bandwidth, m.data(), an.data());
    } else if (a.kind == ZNA_DOMINANT) {
      wombling_aflp_rg(dist, d, s.coords.data(), &s.n_ind, &in.n_col, nullptr, &s.n_x, nullptr,
                       &s.n_y, s.mask.data(), &s.bandwidth, m.data(), an.data());
    } else if (!a.distance) {
      wombling_codo(d, s.coords.data(), &s.n_ind, &in.n_col, s.n_alleles.data(), s.grid_x.data(),
                    &s.n_x, s.grid_y.data(), &s.n_y, s.mask.data(), &s.bandwidth, m.data(),
                    an.data());
    } else {
      wombling_codo_rg(dist, d, s.coords.data(), &s.n_ind, &in.n_col, s.n_alleles.data(), nullptr,
                       &s.n_x, nullptr, &s.n_y, s.mask.data(), &s.bandwidth, m.data(), an.data());
    }
    return;
  }
  if (a.kind == ZNA_QUANTITATIVE) {
    systemic_allelic_quantit(m.data(), an.data(), s.coords.data(), d, &s.bandwidth, &in.variable,
                             s.grid_x.data(), s.grid_y.data(), &s.n_x, &s.n_y, &s.n_ind,
                             s.mask.data());
  } else if (a.kind == ZNA_CODOMINANT && !a.distance) {
    systemic_allelic_codom(m.data(), an.data(), s.coords.data(), d, &s.bandwidth, &in.allele,
                           &in.variable, s.grid_x.data(), s.grid_y.data(), &s.n_x, &s.n_y,
                           &s.n_ind, s.mask.data());
  } else if (a.kind == ZNA_CODOMINANT) {
    systemic_allelic_codom_rg(m.data(), an.data(), s.coords.data(), dist, d, &s.bandwidth,
                              &in.allele, &in.variable, s.grid_x.data(), s.grid_y.data(), &s.n_x,
                              &s.n_y, &s.n_ind, s.mask.data());
  } else if (!a.distance) {
    systemic_allelic_dom(m.data(), an.data(), m0.data(), a0.data(), s.coords.data(), d,
                         &s.bandwidth, &in.variable, s.grid_x.data(), s.grid_y.data(), &s.n_x,
                         &s.n_y, &s.n_ind, s.mask.data());
  } else {
    systemic_allelic_dom_rg(m.data(), an.data(), m0.data(), a0.data(), s.coords.data(), dist, d,
                            &s.bandwidth, &in.variable, s.grid_x.data(), s.grid_y.data(), &s.n_x,
                            &s.n_y, &s.n_ind, s.mask.data());
  }
}

MapCall library_call(const Analysis& a, const Inputs& in, const zna_support_thresholds* t) {
  const Sample& s = in.s;
  MapCall call;
  call.samples.kind = a.kind;
  call.samples.n_ind = s.n_ind;
  call.samples.n_col = in.n_col;
  call.samples.coords = s.coords.data();
  call.samples.data = in.data.data();
  call.samples.n_alleles = s.n_alleles.data();
  call.samples.minus_one_as_missing = 1;
  call.grid_x = s.grid_x;
  call.grid_y = s.grid_y;
  call.mask = s.mask;
  call.options.analysis = a.analysis;
  call.options.variable = in.variable;
  call.options.allele = in.allele;
  call.options.bandwidth = s.bandwidth;
  call.options.dist = a.distance ? s.dist.data() : nullptr;
  call.options.support = t;
  return call;
}

bool same_maps(const MapCall& x, const MapCall& y) {
  const auto same = [](const std::vector<double>& p, const std::vector<double>& q) {
    return std::memcmp(p.data(), q.data(), p.size() * sizeof(double)) == 0;
  };
  return x.status == y.status && same(x.m, y.m) && same(x.a, y.a) && same(x.m0, y.m0) &&
         same(x.a0, y.a0) && same(x.n_eff, y.n_eff) && same(x.sites_eff, y.sites_eff) &&
         same(x.rcond, y.rcond);
}

TEST(Map, ValuesAreTheDriversBitsAndStatusesExplainTheRest) {
  zna_support_thresholds defaults;
  zna_support_thresholds_defaults(&defaults);
  int compared = 0;
  for (const Analysis& a : kAnalyses) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(testing::Message() << a.name << ", seed " << seed);
      Inputs in = inputs_for(a, seed);
      if (in.n_col == 0) continue;  // no loci: refused, see the checks test
      const std::size_t cells = in.s.cells();
      std::vector<double> m(cells, 0.5), an(cells, 0.5), m0(cells, 0.5), a0(cells, 0.5);
      run_driver(a, in, m, an, m0, a0);

      MapCall maps = library_call(a, in, &defaults);
      zna_error e;
      ASSERT_EQ(maps.run(nullptr, &e), ZNA_OK) << e.message;
      const bool dominant_locus = a.analysis == ZNA_VARIABLE && a.kind == ZNA_DOMINANT;
      for (std::size_t c = 0; c < cells; ++c) {
        SCOPED_TRACE(testing::Message() << "cell " << c);
        const std::int32_t st = maps.status[c];
        if (in.s.mask[c] != 1.0) {
          EXPECT_EQ(st, ZNA_CELL_MASKED);
          EXPECT_TRUE(std::isnan(maps.n_eff[c]));
        } else if (st == ZNA_CELL_VALUE) {
          EXPECT_TRUE(same_bits(m[c], maps.m[c]));
          EXPECT_TRUE(same_bits(an[c], maps.a[c]));
          if (dominant_locus) {
            EXPECT_TRUE(same_bits(m0[c], maps.m0[c]));
            EXPECT_TRUE(same_bits(a0[c], maps.a0[c]));
          }
          EXPECT_GE(maps.sites_eff[c], 3.0);
          EXPECT_GE(maps.rcond[c], 0.01);
          ++compared;
        } else if (st == ZNA_CELL_UNSUPPORTED) {
          EXPECT_TRUE(maps.sites_eff[c] < 3.0 || maps.rcond[c] < 0.01 || !(maps.n_eff[c] > 0))
              << maps.sites_eff[c] << " " << maps.rcond[c];
        } else {
          ASSERT_EQ(st, ZNA_CELL_NOT_FINITE);
          const bool finite = std::isfinite(m[c]) && std::isfinite(an[c]) &&
                              (!dominant_locus || (std::isfinite(m0[c]) && std::isfinite(a0[c])));
          EXPECT_FALSE(finite);
        }
        if (st != ZNA_CELL_VALUE) {
          EXPECT_TRUE(std::isnan(maps.m[c]) && std::isnan(maps.a[c]));
        }
      }

      // With no thresholds every admitted cell with weight keeps the
      // driver's finite values.
      const zna_support_thresholds none = {sizeof none, 0.0, 0.0, 0.0};
      MapCall all = library_call(a, in, &none);
      ASSERT_EQ(all.run(nullptr, &e), ZNA_OK) << e.message;
      for (std::size_t c = 0; c < cells; ++c) {
        if (in.s.mask[c] == 1.0 && all.n_eff[c] > 0 && std::isfinite(m[c]) &&
            std::isfinite(an[c])) {
          if (!dominant_locus || (std::isfinite(m0[c]) && std::isfinite(a0[c]))) {
            EXPECT_EQ(all.status[c], ZNA_CELL_VALUE) << "cell " << c;
            EXPECT_TRUE(same_bits(m[c], all.m[c])) << "cell " << c;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 200);
}

TEST(Map, ThreadsAndTilesChangeNoByte) {
  for (const Analysis& a : kAnalyses) {
    for (unsigned seed = 3; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << a.name << ", seed " << seed);
      const Inputs in = inputs_for(a, seed);
      if (in.n_col == 0) continue;
      MapCall one = library_call(a, in, nullptr), many = library_call(a, in, nullptr);
      zna_run_options serial;
      zna_run_options_defaults(&serial);
      serial.threads = 1;
      zna_run_options parallel = serial;
      parallel.threads = 4;
      parallel.tile_cells = 3;
      ASSERT_EQ(one.run(&serial), ZNA_OK);
      ASSERT_EQ(many.run(&parallel), ZNA_OK);
      EXPECT_TRUE(same_maps(one, many));
    }
  }
}

TEST(Map, SupportSurfacesAreTheMeasuresOfTheDriversWeights) {
  const Analysis& a = kAnalyses[0];
  const Inputs in = inputs_for(a, 5);
  MapCall maps = library_call(a, in, nullptr);
  ASSERT_EQ(maps.run(), ZNA_OK);
  const Sample& s = in.s;
  std::vector<int> site(static_cast<std::size_t>(s.n_ind));
  int n_sites = 0;
  ASSERT_EQ(zna_site_index(s.coords.data(), s.n_ind, site.data(), &n_sites, nullptr), ZNA_OK);
  for (int j = 0; j < s.n_y; ++j) {
    for (int i = 0; i < s.n_x; ++i) {
      const std::size_t c = static_cast<std::size_t>(i + s.n_x * j);
      if (s.mask[c] != 1.0) continue;
      double* w = calc_W(s.coords.data(), &s.n_ind, &s.grid_x[static_cast<std::size_t>(i)],
                         &s.grid_y[static_cast<std::size_t>(j)], &s.bandwidth);
      double n_eff, sites_eff, rcond;
      ASSERT_EQ(zna_local_support(w, s.coords.data(), site.data(), s.n_ind, n_sites, s.bandwidth,
                                  &n_eff, &sites_eff, &rcond, nullptr),
                ZNA_OK);
      std::free(w);
      EXPECT_TRUE(same_bits(n_eff, maps.n_eff[c]));
      EXPECT_TRUE(same_bits(sites_eff, maps.sites_eff[c]));
      EXPECT_TRUE(same_bits(rcond, maps.rcond[c]));
    }
  }
}

}  // namespace
