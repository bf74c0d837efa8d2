// Gridded surfaces against the exported drivers: every admitted cell that
// the library gives a value holds the driver's bits, every other cell has the
// status that explains why, and threads and tiles change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "analysis/scene.hpp"
#include "support/bits.hpp"
#include "support/brute_slopes.hpp"
#include "support/kernel_paths.hpp"
#include "zonaris.h"
#include "zonaris_analysis.h"

namespace {

using zonaris::test::Driver;
using zonaris::test::Inputs;
using zonaris::test::Kind;
using zonaris::test::MapCall;
using zonaris::test::same_bits;
using zonaris::test::Scene;
using zonaris::test::Surfaces;

// Each test runs the library through a MapCall and holds its surfaces against a reference: the
// exported driver's output, another run with different threads, tiles or kernel paths, or a value
// worked out in the test. Six of the tests start from case_for, which turns a seed into one scene
// with separate inputs for library and driver, and pass its result to library_call. The other two
// fill a MapCall by hand with points on a unit square. Cells are numbered with x running fastest,
// c = i + n_x * j, in both the maps and the loops that check them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A driver call of the harness and the library's call of the same map. The
// scene is made acceptable to the checks: dominant scores other than 0, 1
// and -1 become missing, an odd codominant column is dropped, the chosen
// trait or locus exists and the allele occurs there. The library reads NaN
// as missing where the drivers read -1.0, so the driver gets `core` data.
struct DriverCase {
  Scene s;
  // Stored column by column, n_ind values to a column. The two differ only for quantitative
  // traits, where a NaN in data is -1.0 in core.
  std::vector<double> data, core;
  // Their data pointers lead into the two vectors above. Moving a case keeps those buffers, but a
  // copy would still point at the original's, and the case has to outlive the calls made from it.
  Inputs library_in, driver_in;
  // True only for a dominant driver that is not systemic, the one case where the second pair of
  // surfaces, m0 and a0, is compared.
  bool dominant_locus = false;
};

DriverCase case_for(const Driver& d, unsigned seed) {
  DriverCase c;
  c.s = zonaris::test::random_sample(seed);
  const Scene& s = c.s;
  c.data = s.data(d.kind);
  c.library_in = s.inputs(d);
  Inputs& in = c.library_in;
  if (d.kind == Kind::dominant) {
    for (double& v : c.data) {
      // A NaN already in the data fails all three comparisons and is simply written again as NaN.
      if (!(v == 0.0 || v == 1.0 || v == -1.0)) v = kNaN;
    }
  } else if (d.kind == Kind::codominant) {
    // Two columns make a locus: 7 columns become 6, and a single column becomes 0, which the tests
    // then skip.
    in.n_columns = s.n_col - s.n_col % 2;
    // Shrinking the vector drops whole columns from the end, because the data is stored by column.
    c.data.resize(static_cast<std::size_t>(s.n_ind) * static_cast<std::size_t>(in.n_columns));
  }
  // Copied only after the cleaning and the cut, so that library and driver see the same columns
  // and the same missing scores.
  c.core = c.data;
  if (d.kind == Kind::quantitative) {
    for (double& v : c.core) {
      if (std::isnan(v)) v = -1.0;
    }
  }
  // The lower bound of 1 keeps the remainder below from dividing by zero when no columns are left.
  const int count = std::max(1, d.kind == Kind::codominant ? in.n_columns / 2 : in.n_columns);
  // The number is 1-based. With 5 traits, seed 7 gives 1 + 7 % 5 = 3 and seed 5 gives 1, so
  // successive seeds walk through all the variables.
  in.number = 1 + static_cast<int>(seed % static_cast<unsigned>(count));
  in.allele = 0;
  if (d.kind == Kind::codominant && in.n_columns > 0) {
    // The first code present at the locus.
    const std::size_t n = static_cast<std::size_t>(s.n_ind);
    // Offset of the locus's first column. For locus 2 of 10 individuals it is 10 * (4 - 2) = 20,
    // the start of the third column.
    const std::size_t first = n * (2 * static_cast<std::size_t>(in.number) - 2);
    // The two columns of a locus lie next to each other, so one run of 2n values covers both.
    // Zeros are passed over, and the allele stays 0 if nothing else is found.
    for (std::size_t e = 0; e < 2 * n && in.allele == 0; ++e) {
      in.allele = static_cast<int>(c.data[first + e]);
    }
  }
  in.data = c.data.data();
  // Copied after number, allele and column count are set, so the two inputs differ in nothing but
  // the data pointer.
  c.driver_in = in;
  c.driver_in.data = c.core.data();
  c.dominant_locus = !d.systemic && d.kind == Kind::dominant;
  return c;
}

MapCall library_call(const Driver& d, const DriverCase& c, const zna_support_thresholds* t) {
  MapCall call(d, c.library_in);
  // Only the pointer is stored: the thresholds must still exist when run() is called.
  call.options.support = t;
  return call;
}

bool same_maps(const MapCall& x, const MapCall& y) {
  const auto same = [](const std::vector<double>& p, const std::vector<double>& q) {
    // Comparing bytes lets a NaN equal the same NaN, which == would not, and tells 0.0 from -0.0.
    // The length comes from p alone, so both calls must cover the same number of cells.
    return std::memcmp(p.data(), q.data(), p.size() * sizeof(double)) == 0;
  };
  return x.status == y.status && same(x.m, y.m) && same(x.a, y.a) && same(x.m0, y.m0) &&
         same(x.a0, y.a0) && same(x.n_eff, y.n_eff) && same(x.sites_eff, y.sites_eff) &&
         same(x.rcond, y.rcond) && same(x.noise_scaled, y.noise_scaled) &&
         same(x.noise_scaled0, y.noise_scaled0);
}

TEST(Map, ValuesAreTheDriversBitsAndStatusesExplainTheRest) {
  zna_support_thresholds defaults;
  zna_support_thresholds_defaults(&defaults);
  // Counts the cells that really had a value to compare, so that the test cannot pass with every
  // cell masked or unsupported.
  int compared = 0;
  for (const Driver& d : zonaris::test::drivers()) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(testing::Message() << d.name << ", seed " << seed);
      const DriverCase in = case_for(d, seed);
      if (in.library_in.n_columns == 0) continue;  // no loci: refused, see the checks test
      const std::size_t cells = in.s.cells();
      // The driver fills four surfaces in a fixed order: magnitude, angle, then the second
      // magnitude and angle that matter only for a dominant locus.
      Surfaces driver_out(cells, 4, 0.5);
      d.library(in.driver_in, driver_out.outputs());
      const std::vector<double>&m = driver_out[0], &an = driver_out[1], &m0 = driver_out[2],
            &a0 = driver_out[3];

      MapCall maps = library_call(d, in, &defaults);
      zna_error e;
      ASSERT_EQ(maps.run(nullptr, &e), ZNA_OK) << e.message;
      const bool dominant_locus = in.dominant_locus;
      for (std::size_t c = 0; c < cells; ++c) {
        SCOPED_TRACE(testing::Message() << "cell " << c);
        const std::int32_t st = maps.status[c];
        // Only a mask of exactly 1.0 admits a cell. This branch comes first because a masked cell
        // must report that status whatever its support or value would be.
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
          // The limits are written out here instead of being read from defaults, so loosening a
          // default in the library can make this test fail.
          EXPECT_GE(maps.sites_eff[c], 3.0);
          EXPECT_GE(maps.rcond[c], 0.01);
          ++compared;
        } else if (st == ZNA_CELL_UNSUPPORTED) {
          // Written as a negation so that a NaN n_eff also counts as no support.
          EXPECT_TRUE(maps.sites_eff[c] < 3.0 || maps.rcond[c] < 0.01 || !(maps.n_eff[c] > 0))
              << maps.sites_eff[c] << " " << maps.rcond[c];
        } else {
          // No other status is allowed for an admitted cell, so an unknown code stops the test
          // here.
          ASSERT_EQ(st, ZNA_CELL_NOT_FINITE);
          // One surface that is not finite is enough to withhold the cell. The second pair counts
          // only for a dominant locus.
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
      // A second run of the same inputs, to show that the thresholds decide only whether a cell is
      // given and do not alter its bits.
      MapCall all = library_call(d, in, &none);
      ASSERT_EQ(all.run(nullptr, &e), ZNA_OK) << e.message;
      for (std::size_t c = 0; c < cells; ++c) {
        // Cells without weight are left out, since they may be unsupported even when all
        // thresholds are 0.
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
  for (const Driver& d : zonaris::test::drivers()) {
    for (unsigned seed = 3; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << d.name << ", seed " << seed);
      const DriverCase in = case_for(d, seed);
      if (in.library_in.n_columns == 0) continue;
      MapCall one = library_call(d, in, nullptr);
      zna_run_options serial;
      zna_run_options_defaults(&serial);
      serial.threads = 1;
      ASSERT_EQ(one.run(&serial), ZNA_OK);
      for (const int tile : {3, 0}) {  // fixed tiles, and the automatic ones
        MapCall many = library_call(d, in, nullptr);
        // Copied from the serial options so that threads and tile size are the only differences
        // between the runs.
        zna_run_options parallel = serial;
        parallel.threads = 4;
        parallel.tile_cells = tile;
        ASSERT_EQ(many.run(&parallel), ZNA_OK);
        EXPECT_TRUE(same_maps(one, many)) << "tile " << tile;
      }
    }
  }
}

// The cells of a tile are summarised in blocks over the call's one compact
// copy: every kernel path, a short block limit (blocks then straddle tiles'
// ends unevenly) and the adaptive kernel give the bytes of the default path
// on one thread, whose values the test above holds to the drivers'.
TEST(Map, EveryKernelPathAndBlockSizeGivesTheSameBytes) {
  zna_run_options serial;
  zna_run_options_defaults(&serial);
  serial.threads = 1;
  zna_run_options parallel = serial;
  parallel.threads = 3;
  // 5 is not a multiple of the block limit of 3 used below, so full blocks cannot fill a tile
  // exactly.
  parallel.tile_cells = 5;
  for (const Driver& d : zonaris::test::drivers()) {
    for (int neighbours : {0, 4}) {
      if (neighbours > 0 && d.distance) continue;  // the adaptive kernel is Gaussian
      for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << d.name << ", seed " << seed << ", k " << neighbours);
        const DriverCase in = case_for(d, seed);
        // The adaptive kernel is tried only with more individuals than neighbours: k = 4 needs at
        // least 5.
        if (in.library_in.n_columns == 0 || in.s.n_ind <= neighbours) continue;
        // The reference is computed outside on_every_kernel_path, so it uses the default path, and
        // once per scene for all paths and block sizes.
        MapCall reference = library_call(d, in, nullptr);
        reference.options.neighbours = neighbours;
        ASSERT_EQ(reference.run(&serial), ZNA_OK);
        for (int block_cells : {0, 3}) {
          zonaris::test::on_every_kernel_path(block_cells, [&](const char* path) {
            SCOPED_TRACE(testing::Message() << path << ", blocks of " << block_cells);
            MapCall maps = library_call(d, in, nullptr);
            maps.options.neighbours = neighbours;
            // A failed assertion here returns from the lambda only, so the remaining paths are
            // still tried.
            ASSERT_EQ(maps.run(&parallel), ZNA_OK);
            EXPECT_TRUE(same_maps(reference, maps));
          });
        }
      }
    }
  }
}

// The noise scale of a cell from its brute-force slope rows and, per
// variable, its observed individuals and sample sd, from the definition.
long double brute_noise_scale(const DriverCase& in, const Driver& d, int i, int j) {
  const Scene& s = in.s;
  const Inputs& lib = in.library_in;
  const int n = s.n_ind;
  const std::vector<zonaris::test::SlopeRow> rows =
      zonaris::test::brute_slope_rows(s.coords.data(), n, s.grid_x[static_cast<std::size_t>(i)],
                                      s.grid_y[static_cast<std::size_t>(j)], s.bandwidth);
  std::vector<long double> q(static_cast<std::size_t>(n));  // r_x,k^2 + r_y,k^2
  // The sum of squares of the two slope rows weights an individual's noise in x and y together. It
  // depends on the cell and not on the variable, so it is computed once.
  for (std::size_t u = 0; u < q.size(); ++u) q[u] = rows[u].x * rows[u].x + rows[u].y * rows[u].y;

  long double scale = 0;
  // Adds sd(value) * sqrt(sum of q) over the individuals where `observed`.
  const auto add = [&](const auto& observed, const auto& value) {
    // The norm covers only the individuals observed for this variable, so missing scores reduce
    // both the sd and the norm.
    long double count = 0, sum = 0, squares = 0, norm = 0;
    for (int k = 0; k < n; ++k) {
      if (!observed(k)) continue;
      count += 1;
      sum += value(k);
      norm += q[static_cast<std::size_t>(k)];
    }
    // A second pass, because the deviations need the final mean. With nobody observed the division
    // by count is never reached.
    for (int k = 0; k < n; ++k) {
      if (observed(k)) squares += (value(k) - sum / count) * (value(k) - sum / count);
    }
    // The sample sd divides by count - 1, so a variable with fewer than two observed individuals
    // adds nothing. Scores 0, 1, 1 have mean 2/3 and squares 2/3, giving an sd of sqrt(1/3), about
    // 0.577.
    if (count >= 2) scale += std::sqrt(squares / (count - 1)) * std::sqrt(norm);
  };
  const double* data = lib.data;
  const auto at = [&](int column, int k) {
    return data[static_cast<std::size_t>(column) * static_cast<std::size_t>(n) +
                static_cast<std::size_t>(k)];
  };
  const int variables = d.kind == Kind::codominant ? lib.n_columns / 2 : lib.n_columns;
  int code = 1;
  for (int v = 0; v < variables; ++v) {
    // A systemic driver sums over all variables; otherwise only the one picked by the 1-based
    // number counts.
    const bool chosen = d.systemic || v == lib.number - 1;
    if (d.kind == Kind::quantitative && chosen) {
      // Reads the library's data, where NaN marks a missing value, and leaves out -1.0 as well.
      add([&](int k) { return std::isfinite(at(v, k)) && at(v, k) != -1.0; },
          [&](int k) { return static_cast<long double>(at(v, k)); });
    } else if (d.kind == Kind::dominant && chosen) {
      // A systemic map adds the same term twice per column. A 0/1 score and its complement have
      // equal sd, so one calculation serves for both.
      for (int band = 0; band < (d.systemic ? 2 : 1); ++band) {
        add([&](int k) { return at(v, k) == 0.0 || at(v, k) == 1.0; },
            [&](int k) { return at(v, k) == 1.0 ? 1.0L : 0.0L; });
      }
    } else if (d.kind == Kind::codominant) {
      // Allele codes run on from locus to locus: with 3 and then 2 alleles, the first locus owns
      // codes 1 to 3 and the second 4 and 5.
      const int end = code + lib.n_alleles[v];
      // Both codes must belong to this locus; an individual with only one valid code is left out
      // altogether.
      const auto called = [&](int k) {
        return at(2 * v, k) >= code && at(2 * v, k) < end && at(2 * v + 1, k) >= code &&
               at(2 * v + 1, k) < end;
      };
      for (int allele = code; allele < end && chosen; ++allele) {
        if (!d.systemic && allele != lib.allele) continue;
        add(called, [&](int k) {
          // The value is the number of copies of the allele, 0, 1 or 2.
          return static_cast<long double>((at(2 * v, k) == allele) + (at(2 * v + 1, k) == allele));
        });
      }
      // Has to advance for loci that are not chosen too, or later loci would be tested against the
      // wrong codes. That is why the codominant branch does not ask for `chosen` in its condition.
      code = end;
    }
  }
  return scale;
}

TEST(Map, NoiseScaledIsTheMagnitudeOverABruteForceNoiseScale) {
  int compared = 0;
  for (const Driver& d : zonaris::test::drivers()) {
    if (d.distance) continue;  // the refit above uses the Gaussian kernel
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << d.name << ", seed " << seed);
      const DriverCase in = case_for(d, seed);
      if (in.library_in.n_columns == 0) continue;
      MapCall maps = library_call(d, in, nullptr);
      zna_error e;
      ASSERT_EQ(maps.run(nullptr, &e), ZNA_OK) << e.message;
      for (int j = 0; j < in.s.n_y; ++j) {
        for (int i = 0; i < in.s.n_x; ++i) {
          const std::size_t c = static_cast<std::size_t>(i + in.s.n_x * j);
          SCOPED_TRACE(testing::Message() << "cell " << c);
          if (maps.status[c] != ZNA_CELL_VALUE) {
            EXPECT_TRUE(std::isnan(maps.noise_scaled[c]));
            continue;
          }
          const long double scale = brute_noise_scale(in, d, i, j);
          // An exact zero means no counted variable varies, and a ratio over it would be infinite
          // or undefined.
          if (scale == 0) {
            EXPECT_TRUE(std::isnan(maps.noise_scaled[c]));
            continue;
          }
          const double expected = static_cast<double>(maps.m[c] / scale);
          // The tolerance is relative, because the reference is summed in long double and in
          // another order than bits could survive.
          EXPECT_NEAR(maps.noise_scaled[c], expected, 1e-9 * std::fabs(expected));
          if (in.dominant_locus) {
            // Both magnitudes of a dominant locus are divided by the same scale.
            const double absent = static_cast<double>(maps.m0[c] / scale);
            EXPECT_NEAR(maps.noise_scaled0[c], absent, 1e-9 * std::fabs(absent));
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 200);
}

// A cell whose variables do not vary among its individuals has no noise
// scale: its noise-scaled value is NaN, its status and magnitude stand.
TEST(Map, NoiseScaledIsNaNWhereNoVariableVaries) {
  // All x values come first, then all y values: the points are (0,0), (1,0), (0,1) and (1,1).
  const std::vector<double> coords = {0, 1, 0, 1, 0, 0, 1, 1};
  const std::vector<double> trait = {2.0, 2.0, 2.0, 2.0};
  MapCall call;
  call.samples.n_ind = 4;
  call.samples.n_col = 1;
  call.samples.coords = coords.data();
  call.samples.data = trait.data();
  call.grid_x = {0.5};
  call.grid_y = {0.5};
  const zna_support_thresholds none = {sizeof none, 0.0, 0.0, 0.0};
  // With zero thresholds, limited support cannot be what turns the result into NaN.
  call.options.support = &none;
  ASSERT_EQ(call.run(), ZNA_OK);
  EXPECT_EQ(call.status[0], ZNA_CELL_VALUE);
  EXPECT_FALSE(std::isnan(call.m[0]));
  EXPECT_TRUE(std::isnan(call.noise_scaled[0]));
}

TEST(Map, SupportSurfacesAreTheMeasuresOfTheDriversWeights) {
  const Driver& d = zonaris::test::driver(Kind::quantitative, true, false);
  const DriverCase in = case_for(d, 5);
  MapCall maps = library_call(d, in, nullptr);
  ASSERT_EQ(maps.run(), ZNA_OK);
  const Scene& s = in.s;
  std::vector<int> site(static_cast<std::size_t>(s.n_ind));
  int n_sites = 0;
  // Gives each individual the index of its site, which zna_local_support needs to measure support
  // by sites as well as by individuals.
  ASSERT_EQ(zna_site_index(s.coords.data(), s.n_ind, site.data(), &n_sites, nullptr), ZNA_OK);
  for (int j = 0; j < s.n_y; ++j) {
    for (int i = 0; i < s.n_x; ++i) {
      const std::size_t c = static_cast<std::size_t>(i + s.n_x * j);
      if (s.mask[c] != 1.0) continue;
      // The weights come back in an allocated array that the test owns and frees after use.
      double* w = calc_W(s.coords.data(), &s.n_ind, &s.grid_x[static_cast<std::size_t>(i)],
                         &s.grid_y[static_cast<std::size_t>(j)], &s.bandwidth);
      double n_eff, sites_eff, rcond;
      // The bandwidth is passed as the length that scales the coordinates; the distance test at
      // the end passes its own scale in this place.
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

namespace {

// Four individuals on the corners of a unit square (or two of them), one
// trait; one cell at the centre, optionally masked.
//   y
//   1 | 2   3
//   0 | 0   1
//     +------x
TEST(Map, StatusPrecedence) {
  // big squared is 1.69e308, just below the largest double. The trait goes from -big to big over a
  // distance of 1, so the slope is 2.6e154 and its square, 6.76e308, overflows.
  const double big = 1.3e154;  // squarable, but the slope's square is not
  struct Case {
    const char* name;
    int n_ind;
    double trait_scale;
    double mask;
    std::int32_t status;
  };
  const Case cases[] = {
      {"a value", 4, 2.0, 1.0, ZNA_CELL_VALUE},
      {"outside the mask before unsupported", 2, 2.0, 0.0, ZNA_CELL_MASKED},
      {"unsupported before not finite", 2, big, 1.0, ZNA_CELL_UNSUPPORTED},
      {"not finite", 4, big, 1.0, ZNA_CELL_NOT_FINITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> four = {0, 1, 0, 1, 0, 0, 1, 1};
    const std::vector<double> two = {0, 1, 0, 0};
    std::vector<double> trait = {-c.trait_scale, c.trait_scale, -c.trait_scale, c.trait_scale};
    // Keeps the first two values, which belong to the two points on the bottom edge. Two sites are
    // fewer than the three needed for support.
    trait.resize(static_cast<std::size_t>(c.n_ind));
    MapCall call;
    call.samples.n_ind = c.n_ind;
    call.samples.n_col = 1;
    call.samples.coords = c.n_ind == 4 ? four.data() : two.data();
    call.samples.data = trait.data();
    call.grid_x = {0.5};
    call.grid_y = {0.5};
    call.mask = {c.mask};
    zna_error e;
    ASSERT_EQ(call.run(nullptr, &e), ZNA_OK) << e.message;
    EXPECT_EQ(call.status[0], c.status);
    // The magnitude must be NaN exactly when the status is anything but a value.
    EXPECT_EQ(std::isnan(call.m[0]), c.status != ZNA_CELL_VALUE);
  }
}

TEST(Map, DistanceScaleDividesTheCoordinatesInRcond) {
  const Driver& d = zonaris::test::driver(Kind::dominant, true, true);
  const DriverCase in = case_for(d, 8);
  MapCall call = library_call(d, in, nullptr);
  // Differs from the value used in other calls, so a library that ignored the option would give
  // another rcond.
  call.options.distance_scale = 3.0;
  ASSERT_EQ(call.run(), ZNA_OK);
  const Scene& s = in.s;
  std::vector<int> site(static_cast<std::size_t>(s.n_ind));
  int n_sites = 0;
  ASSERT_EQ(zna_site_index(s.coords.data(), s.n_ind, site.data(), &n_sites, nullptr), ZNA_OK);
  int n_x = s.n_x;
  for (std::size_t c = 0; c < s.cells(); ++c) {
    if (s.mask[c] != 1.0) continue;
    double* w =
        calc_W_rg(s.dist.data(), &s.n_ind, static_cast<int>(c % static_cast<std::size_t>(n_x)),
                  static_cast<int>(c / static_cast<std::size_t>(n_x)), &s.bandwidth, n_x);
    double n_eff, sites_eff, rcond;
    // The weights still use the scene's bandwidth; only the coordinates are divided by 3.0.
    ASSERT_EQ(zna_local_support(w, s.coords.data(), site.data(), s.n_ind, n_sites, 3.0, &n_eff,
                                &sites_eff, &rcond, nullptr),
              ZNA_OK);
    std::free(w);
    EXPECT_TRUE(same_bits(rcond, call.rcond[c])) << "cell " << c;
    EXPECT_TRUE(same_bits(n_eff, call.n_eff[c])) << "cell " << c;
  }
}

}  // namespace
