// zna_permutation_test end to end: power and false positives on a sample with
// a known boundary, calibration without structure, the exported driver as a
// brute-force oracle, the same bits for any thread count and tile size, and
// the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/permutation/engine.hpp"
#include "analysis/permutation/generator.hpp"
#include "analysis/permutation/null_distribution.hpp"
#include "analysis/permutation_call.hpp"
#include "support/analysis_samples.hpp"
#include "support/bits.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"
#include "zonaris_analysis.h"

namespace zonaris::test {

namespace {

// Negated, it is the start value of the running maxima below: the first finite statistic replaces
// it, and a maximum over no statistic would stay at minus infinity.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The coordinates handed out again at random among the individuals: no
// spatial structure is left.
Scene shuffled_coordinates(Scene s, std::uint64_t seed) {
  // Built without strata, so a coordinate pair can go to any individual of the sample.
  const analysis::permutation::Shuffler shuffler(s.n_ind);
  std::vector<int> source(static_cast<std::size_t>(s.n_ind));
  // The brute-force loops below count the test's own permutations from k = 1, so drawing k = 0
  // here keeps this shuffle apart from them even when the test runs with the same seed.
  shuffler.permutation(seed, 0, source.data());
  // The loop overwrites s.coords while it still reads old positions, so it needs this copy;
  // reading in place would duplicate some pairs and lose others.
  const std::vector<double> before = s.coords;
  const auto n = static_cast<std::size_t>(s.n_ind);
  for (std::size_t k = 0; k < n; ++k) {
    s.coords[k] = before[static_cast<std::size_t>(source[k])];
    // All x come first, then all y, so individual k's y is at k + n. Both halves use the same
    // source[k], which keeps each pair whole: only who stands where changes, not the set of
    // locations.
    s.coords[k + n] = before[static_cast<std::size_t>(source[k]) + n];
  }
  return s;
}

// Uses a 20 by 20 grid and judges two groups of cells: those with both populations among the 8
// nearest individuals, and those with a single population among the 25 nearest. Cells that fit
// neither description are left out of the shares, since no clear answer is expected there.
TEST(PermutationTest, FlagsTheKnownBoundaryAndLittleElse) {
  PermutationCall call(two_populations(130, 1), 20, 199);
  call.bandwidth = 1.5;
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
  int boundary = 0, boundary_q = 0, boundary_fwer = 0, inside = 0, inside_q = 0;
  for (std::size_t c = 0; c < call.m.size(); ++c) {
    // Cells without a value are outside the tested family and must say so by NaN in all three
    // results, so that no caller takes a leftover number for a p-value.
    if (call.status[c] != ZNA_CELL_VALUE) {
      EXPECT_TRUE(std::isnan(call.p[c]) && std::isnan(call.p_fwer[c]) && std::isnan(call.q[c]));
      continue;
    }
    // The observed sample counts as one of the 200 arrangements, so p is at least (0 + 1) / (199 +
    // 1) = 0.005 and cannot be 0.
    EXPECT_GE(call.p[c], 1.0 / 200.0);
    EXPECT_LE(call.q[c], 1.0);
    // The family's maximum under a permutation is at least the cell's own studentised value, so
    // each permutation that reaches the cell's statistic also reaches it through the maximum. The
    // family-wise count can therefore not be the smaller one.
    EXPECT_GE(call.p_fwer[c], call.p[c]);
    if (call.populations_among_nearest(c, 8) == 2) {
      ++boundary;
      boundary_q += call.q[c] < 0.05;
      boundary_fwer += call.p_fwer[c] < 0.05;
    }
    if (call.populations_among_nearest(c, 25) == 1) {
      ++inside;
      inside_q += call.q[c] < 0.05;
    }
  }
  // Without enough cells in both groups the shares below would pass on nothing: with boundary at
  // 0, the check would read 0 >= 0.
  ASSERT_GT(boundary, 10);
  ASSERT_GT(inside, 10);
  // The bars are shares of the group's size: for 50 boundary cells, at least 40 must have q below
  // 0.05 and at least 30 must have p_fwer below 0.05. The family-wise bar is lower because that
  // correction is the stricter one.
  EXPECT_GE(boundary_q, 0.8 * boundary) << boundary_q << " of " << boundary;
  EXPECT_GE(boundary_fwer, 0.6 * boundary) << boundary_fwer << " of " << boundary;
  EXPECT_LE(inside_q, 0.15 * inside) << inside_q << " of " << inside;
  EXPECT_LT(call.outputs.global_p, 0.05);
  EXPECT_STREQ(call.outputs.generator, "splitmix64-fisher-yates-v1");
}

// The jackknife standard error of the share of significant cells, from one
// seed's permutations, says how far that share moves from seed to seed:
// within a factor of 2 of the spread over 10 seeds.
TEST(PermutationTest, MonteCarloErrorOfOneSeedMatchesTheSpreadOverSeeds) {
  std::vector<double> shares, errors;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    // The sample is the same in each round and only the permutation seed changes, so the shares
    // differ by Monte Carlo error alone. Changing the sample seed too would mix in the variation
    // between samples.
    PermutationCall call(two_populations(130, 1), 16, 199);
    call.bandwidth = 0.7;
    call.permutation.seed = seed;
    ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
    zna_monte_carlo mc;
    zna_monte_carlo_defaults(&mc);
    // The estimate needs the p_fwer of the cells and the null maxima of the same run; 199 is the
    // length of the maxima and must follow the number of permutations asked for above.
    ASSERT_EQ(zna_monte_carlo_error(call.p_fwer.data(), static_cast<long long>(call.p_fwer.size()),
                                    call.maxima.data(), 199, &mc, &call.error),
              ZNA_OK);
    shares.push_back(static_cast<double>(mc.significant) / static_cast<double>(mc.tested));
    errors.push_back(mc.share_se);
  }
  double mean = 0.0, spread = 0.0, error = 0.0;
  for (const double s : shares) mean += s / 10.0;
  // Dividing by 9 and not by 10 gives the sample variance of ten shares around their own mean; the
  // square root below brings it to the scale of share_se.
  for (const double s : shares) spread += (s - mean) * (s - mean) / 9.0;
  spread = std::sqrt(spread);
  for (const double e : errors) error += e / 10.0;
  ASSERT_GT(spread, 0.0) << "no cell near alpha: the scene says nothing";
  EXPECT_GT(error, spread / 2.0) << "jackknife " << error << ", spread over seeds " << spread;
  EXPECT_LT(error, spread * 2.0) << "jackknife " << error << ", spread over seeds " << spread;
}

// Without structure, global_p should exceed 0.05 in about 95 of 100 samples. With 99 permutations
// p is (b + 1) / 100 for b maxima at or above the observed one, so it passes from b = 5 on. About
// 19 of the 20 runs are expected to pass; the bar of 16 leaves room for chance.
TEST(PermutationTest, IsCalibratedWhenTheCoordinatesAreShuffled) {
  int above = 0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    // Each round draws a new sample (seeds 101 to 120) as well as a new shuffle, so the count is
    // over different data sets and not over repeated tests of one.
    PermutationCall call(shuffled_coordinates(two_populations(60, 100 + seed), seed), 6, 99);
    call.bandwidth = 2.0;
    call.permutation.seed = seed;
    ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
    above += call.outputs.global_p > 0.05;
  }
  EXPECT_GE(above, 16);
}

// The brute-force oracles' two shared steps: the genotypes of permutation k
// (individual `source[i]`'s observations placed at location i), and p from
// the exceedances counted over m permutations.
void permute_individuals(const analysis::permutation::Shuffler& shuffler, std::uint64_t seed,
                         std::uint64_t k, const Scene& s, std::vector<int>& source,
                         std::vector<double>& permuted) {
  const auto n = static_cast<std::size_t>(s.n_ind);
  shuffler.permutation(seed, k, source.data());
  // The genotypes are stored column by column, so e % n is the location and e / n the column. With
  // n = 40, e = 85 is location 5 of column 2 and reads row source[5] of that column. An
  // individual's columns all move together, which keeps multi-locus genotypes intact. The caller
  // sizes `permuted` and `source` beforehand.
  for (std::size_t e = 0; e < permuted.size(); ++e) {
    permuted[e] = s.genotypes[static_cast<std::size_t>(source[e % n]) + n * (e / n)];
  }
}

// The 1 added above and below counts the observed sample itself: 3 exceedances in 19 permutations
// give 4 / 20 = 0.2. The comparison is on bits and not within a tolerance, so one miscounted
// permutation or a different rounding fails.
void expect_p_from_exceedances(const PermutationCall& call, const std::vector<int>& exceed, int m) {
  int tested = 0;
  for (std::size_t c = 0; c < call.m.size(); ++c) {
    if (call.status[c] != ZNA_CELL_VALUE) continue;
    ++tested;
    EXPECT_TRUE(same_bits(static_cast<double>(exceed[c] + 1) / (m + 1.0), call.p[c]))
        << "cell " << c;
  }
  // Guards against a scene in which nearly all cells are skipped and the loop above compares next
  // to nothing.
  EXPECT_GT(tested, 5);
}

// p at every tested cell from the exported driver run on each permuted sample.
TEST(PermutationTest, GivesThePOfABruteForceLoopOverTheDriver) {
  PermutationCall call(two_populations(40, 7), 5, 19);
  call.bandwidth = 1.5;
  call.permutation.seed = 42;
  // Three interleaved strata of 14, 13 and 13 individuals. The same array goes to the call and to
  // the oracle's Shuffler below; if they differed, the two would draw different permutations. The
  // call holds only the pointer, so the vector has to live until the run is over.
  std::vector<int> strata(40);
  for (std::size_t k = 0; k < strata.size(); ++k) strata[k] = static_cast<int>(k % 3);
  call.permutation.strata = strata.data();
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;

  const Scene& s = call.sample;
  const auto n = static_cast<std::size_t>(s.n_ind);
  const test::Driver& wombling_codo = test::driver("wombling_codo");
  // All ones, so the driver leaves no cell out by the mask; which cells count is decided later
  // from call.status.
  const std::vector<double> mask(call.m.size(), 1.0);
  test::Inputs in = call.driver_inputs(mask);
  std::vector<int> exceed(call.m.size(), 0);
  const analysis::permutation::Shuffler shuffler(s.n_ind, strata.data());
  std::vector<int> source(n);
  std::vector<double> permuted(s.genotypes.size());
  // Runs from 1 to 19, the number of permutations asked for, with the seed 42 set in the call.
  // Numbering from 0 would test a different set of permutations.
  for (std::uint64_t k = 1; k <= 19; ++k) {
    permute_individuals(shuffler, 42, k, s, source, permuted);
    in.data = permuted.data();
    test::Surfaces out(call.m.size(), 4);
    wombling_codo.library(in, out.outputs());
    // A tie counts as an exceedance, hence >= and not >. A NaN on either side compares false and
    // adds nothing.
    for (std::size_t c = 0; c < call.m.size(); ++c) exceed[c] += out[0][c] >= call.m[c];
  }
  expect_p_from_exceedances(call, exceed, 19);
}

// The adaptive kernel has no driver: zna_map, run on each permuted sample,
// is the oracle.
TEST(PermutationTest, GivesThePOfABruteForceLoopOverTheMapForTheAdaptiveKernel) {
  PermutationCall call(two_populations(40, 7), 5, 19);
  // Asks for the adaptive kernel by a number of neighbours, where the test above sets a bandwidth.
  // The oracle passes the same options, so both sides build the same kernel.
  call.options.neighbours = 8;
  call.permutation.seed = 42;
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;

  const Scene& s = call.sample;
  const auto n = static_cast<std::size_t>(s.n_ind);
  std::vector<int> exceed(call.m.size(), 0);
  const analysis::permutation::Shuffler shuffler(s.n_ind);
  std::vector<int> source(n);
  std::vector<double> permuted(s.genotypes.size());
  std::vector<double> m(call.m.size()), a(call.m.size());
  std::vector<std::int32_t> status(call.m.size());
  for (std::uint64_t k = 1; k <= 19; ++k) {
    permute_individuals(shuffler, 42, k, s, source, permuted);
    // A copy of the struct, so that only its data pointer moves to the permuted genotypes and
    // call.samples still describes the observed sample.
    zna_samples samples = call.samples;
    samples.data = permuted.data();
    zna_surfaces out;
    zna_surfaces_defaults(&out);
    out.magnitude = m.data();
    out.angle = a.data();
    out.status = status.data();
    // The map gets the call's own grid, options and run options; the genotypes are the one thing
    // that differs from the observed run.
    ASSERT_EQ(zna_map(&samples, &call.g, &call.options, &call.run_options, &out, nullptr), ZNA_OK);
    for (std::size_t c = 0; c < call.m.size(); ++c) {
      if (call.status[c] == ZNA_CELL_VALUE) exceed[c] += m[c] >= call.m[c];
    }
  }
  expect_p_from_exceedances(call, exceed, 19);
}

// More permutations than one batch of the second pass: every permutation's
// maximum, p_fwer and the global p from the driver run on each permuted
// sample, the maxima taken and counted here over all m at once.
TEST(PermutationTest, GivesTheFamilyWisePOfABruteForceLoopAcrossBatches) {
  namespace permutation = analysis::permutation;
  // One full batch and a second one of 37, so maxima and counts have to carry over the batch
  // boundary and the last batch is a short one.
  constexpr long long m = permutation::kBatch + 37;
  PermutationCall call(two_populations(16, 4), 3, m);
  call.bandwidth = 4.0;
  call.run_options.threads = 3;
  call.run_options.tile_cells = 8;  // two tiles, so two workers' maxima merge
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;

  const Scene& s = call.sample;
  const test::Driver& wombling_codo = test::driver("wombling_codo");
  const std::vector<double> mask(call.m.size(), 1.0);
  test::Inputs in = call.driver_inputs(mask);
  // The family: the cells over which each permutation's maximum is taken. Its order fixes the
  // columns of `statistics` and the entries of `moments`, so index e means the same cell in all
  // three.
  std::vector<std::size_t> tested;
  for (std::size_t c = 0; c < call.m.size(); ++c) {
    if (call.status[c] == ZNA_CELL_VALUE) tested.push_back(c);
  }
  ASSERT_GT(tested.size(), 4u);
  const permutation::Shuffler shuffler(s.n_ind);
  std::vector<int> source(static_cast<std::size_t>(s.n_ind));
  std::vector<double> permuted(s.genotypes.size());
  // All statistics are kept because a maximum needs studentised values, and those need each cell's
  // mean and standard deviation over all m permutations. No maximum can be taken until the loop
  // below has finished.
  std::vector<double> statistics;  // m x tested
  std::vector<permutation::Moments> moments(tested.size());
  for (long long k = 1; k <= m; ++k) {
    // The call keeps its default seed, which the 1 given here has to match.
    permute_individuals(shuffler, 1, static_cast<std::uint64_t>(k), s, source, permuted);
    in.data = permuted.data();
    test::Surfaces out(call.m.size(), 4);
    wombling_codo.library(in, out.outputs());
    for (std::size_t e = 0; e < tested.size(); ++e) {
      statistics.push_back(out[0][tested[e]]);
      // Values are added in the order of k. Rounding of floating-point sums depends on that order,
      // and the comparison below is on bits.
      moments[e].add(out[0][tested[e]]);
    }
  }
  std::vector<double> maxima(static_cast<std::size_t>(m), -kInfinity);
  for (std::size_t k = 0; k < maxima.size(); ++k) {
    for (std::size_t e = 0; e < tested.size(); ++e) {
      // Row k, column e: with 9 tested cells, permutation index 2 and cell 4 are at 2 * 9 + 4 =
      // 22. Index k here is permutation k + 1 of the loop above.
      const double t = permutation::studentise(statistics[k * tested.size() + e], moments[e].mean(),
                                               moments[e].sd());
      if (t > maxima[k]) maxima[k] = t;
    }
  }
  EXPECT_TRUE(same_bits(maxima, call.maxima));
  double observed_maximum = -kInfinity;
  for (std::size_t e = 0; e < tested.size(); ++e) {
    const double t = call.studentised[tested[e]];
    observed_maximum = std::max(observed_maximum, t);
    // The cell's own studentised value is held against the maxima of the whole family, which is
    // what corrects for testing many cells. If no maximum reaches it, p_fwer is 1 / (m + 1).
    const auto at_or_above =
        std::count_if(maxima.begin(), maxima.end(), [&](double x) { return x >= t; });
    EXPECT_TRUE(same_bits(static_cast<double>(at_or_above + 1) / (m + 1.0), call.p_fwer[tested[e]]))
        << "cell " << tested[e];
  }
  // The global p is the same count for the largest observed value, and so equals the p_fwer of the
  // cell that has it.
  const auto beyond =
      std::count_if(maxima.begin(), maxima.end(), [&](double x) { return x >= observed_maximum; });
  EXPECT_TRUE(same_bits(static_cast<double>(beyond + 1) / (m + 1.0), call.outputs.global_p));

  // A caller asking for the first maxima alone gets those, and the same p.
  PermutationCall first(two_populations(16, 4), 3, m);
  first.bandwidth = 4.0;
  first.maxima_count = 5;
  ASSERT_EQ(first.run(), ZNA_OK) << first.error.message;
  EXPECT_TRUE(same_bits(first.maxima.data(), call.maxima.data(), 5));
  EXPECT_TRUE(same_bits(first.p_fwer, call.p_fwer));
}

// The reference run leaves threads and tile size at their defaults; the six others vary both.
// Equality of bits means that neither the split into tiles nor the order in which workers finish
// may enter a sum or a maximum.
TEST(PermutationTest, GivesTheSameBitsForAnyThreadCountAndTileSize) {
  PermutationCall first(two_populations(90, 3), 12, 49);
  ASSERT_EQ(first.run(), ZNA_OK) << first.error.message;
  for (const int threads : {3, 0}) {
    for (const int tile : {0, 8, 24}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", tile " + std::to_string(tile));
      PermutationCall again(two_populations(90, 3), 12, 49);
      again.run_options.threads = threads;
      again.run_options.tile_cells = tile;
      ASSERT_EQ(again.run(), ZNA_OK) << again.error.message;
      // Pointers to members let one loop compare the six vectors of both calls. NaN cells are
      // compared too, since the comparison covers whole vectors.
      for (const auto member :
           {&PermutationCall::p, &PermutationCall::p_fwer, &PermutationCall::q,
            &PermutationCall::maxima, &PermutationCall::m, &PermutationCall::studentised}) {
        EXPECT_TRUE(
            same_bits((first.*member).data(), (again.*member).data(), (first.*member).size()));
      }
      EXPECT_TRUE(same_bits(first.outputs.global_p, again.outputs.global_p));
      EXPECT_TRUE(same_bits(first.outputs.observed_maximum, again.outputs.observed_maximum));
    }
  }
}

// The second pass reads the statistics the first pass kept, where they fit;
// with no room it regenerates the permutations. Both give the same bytes,
// also when the room cuts the tiles down.
TEST(PermutationTest, KeptAndRegeneratedSecondPassesAgree) {
  namespace permutation = zonaris::analysis::permutation;
  const zonaris::test::Scene s = zonaris::test::microsatellites(30);
  // Filled by hand for the engine's inner interface. It takes plain pointers into `s`, so the
  // scene has to stay alive and unchanged through all the runs below.
  zonaris::analysis::Description st;
  st.kind = zonaris::analysis::Kind::codominant;
  st.n_ind = s.n_ind;
  st.data = s.genotypes.data();
  st.n_col = s.n_col;
  st.n_alleles = s.n_alleles.data();
  // Every grid cell in the order of the surfaces, i fastest; the scene's mask is not consulted
  // here.
  std::vector<permutation::Cell> family;
  for (int j = 0; j < s.n_y; ++j) {
    for (int i = 0; i < s.n_x; ++i) family.push_back({i, j});
  }
  const permutation::Shuffler shuffler(s.n_ind);
  const permutation::GaussianOperators operators(s.coords.data(), s.n_ind, s.grid_x.data(),
                                                 s.grid_y.data(), s.bandwidth);
  // Keeps an outcome together with the buffer its maxima were written to. The 30 has to match both
  // permutations and maxima_count below, or the run would write past the buffer or leave part of
  // it at 0.
  struct Run {
    permutation::Outcome outcome;
    std::vector<double> maxima = std::vector<double>(30);
  };
  const auto outcome = [&](std::size_t statistic_bytes) {
    Run r;
    permutation::Settings settings;
    settings.seed = 7;
    settings.permutations = 30;
    settings.threads = 2;
    settings.statistic_bytes = statistic_bytes;
    settings.maxima = r.maxima.data();
    settings.maxima_count = 30;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda has
    // to return a Run.
    EXPECT_EQ(permutation::run(st, shuffler, operators, family, settings, r.outcome),
              permutation::Status::ok);
    return r;
  };
  // 16 MiB. A cell's statistics take 30 * 8 = 240 bytes, so this has room for 69,905 cells, and
  // the first pass can keep them all.
  const Run kept = outcome(std::size_t{16} << 20);
  // 64 * 30 * 8 = 15,360 bytes, the statistics of 64 cells under 30 permutations.
  const std::size_t one_tile_of_64 = 64 * 30 * sizeof(double);
  // With a room of 0 nothing can be kept and the second pass has to regenerate; the other value is
  // the small room in which tiles are cut down.
  for (const std::size_t room : {std::size_t{0}, one_tile_of_64}) {
    SCOPED_TRACE(room);
    const Run other = outcome(room);
    for (const auto member : {&permutation::Outcome::observed, &permutation::Outcome::p,
                              &permutation::Outcome::p_fwer, &permutation::Outcome::q}) {
      ASSERT_EQ((kept.outcome.*member).size(), (other.outcome.*member).size());
      EXPECT_TRUE(same_bits((kept.outcome.*member).data(), (other.outcome.*member).data(),
                            (kept.outcome.*member).size()));
    }
    EXPECT_TRUE(same_bits(kept.maxima, other.maxima));
    EXPECT_TRUE(same_bits(kept.outcome.global_p, other.outcome.global_p));
  }
}

// The call checks its own observed statistic against the map's bits; every
// kernel and analysis must pass that check.
TEST(PermutationTest, KeepsTheMapsBitsForEveryKernelAndAnalysis) {
  // Covers the four combinations of kernel and analysis. The values themselves are not looked at:
  // a run that returns ZNA_OK has passed the call's own comparison with the map.
  for (const bool distances : {false, true}) {
    for (const int analysis : {ZNA_SYSTEMIC, ZNA_VARIABLE}) {
      SCOPED_TRACE(std::string(distances ? "distances, " : "Gaussian, ") +
                   (analysis == ZNA_SYSTEMIC ? "systemic" : "one allele"));
      PermutationCall call(two_populations(50, 9), 6, 9);
      std::vector<double> dist;
      const auto n = static_cast<std::size_t>(call.sample.n_ind);
      // Distances go in cell by cell, i fastest, with n values for each cell, so individual k of
      // cell (i, j) is at k + n * (i + 6 * j). For cell (2, 1) and 50 individuals the block starts
      // at 50 * 8 = 400. Another loop order would give cells the distances of others.
      for (int j = 0; j < call.n; ++j) {
        for (int i = 0; i < call.n; ++i) {
          for (std::size_t k = 0; k < n; ++k) {
            dist.push_back(
                std::hypot(call.sample.coords[k] - call.grid[static_cast<std::size_t>(i)],
                           call.sample.coords[k + n] - call.grid[static_cast<std::size_t>(j)]));
          }
        }
      }
      call.bandwidth = 2.0;
      call.options.dist = distances ? dist.data() : nullptr;
      call.options.analysis = analysis;
      call.options.variable = 2;
      // Alleles are numbered from 1 straight through all loci. If locus 1 has 4 alleles, they are
      // 1 to 4, locus 2 starts at 5, and its second allele is 1 + 4 + 1 = 6.
      call.options.allele = 1 + call.sample.n_alleles[0] + 1;  // the second allele of locus 2
      ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
      EXPECT_GT(call.outputs.tested_cells, 0);
    }
  }
}

// The test of the rows [j0, j1) of `whole`'s grid alone, as one process of
// a run in parts computes it.
struct RowsTested {
  int status = ZNA_OK;
  std::vector<double> m, a, p, p_fwer, q, studentised, maxima;
  std::vector<std::int32_t> cell_status;
};

// Gives the test a grid cut down to the band, while samples, options, seed and number of
// permutations stay those of `whole`. That is what makes bands combinable: permutation k is the
// same rearrangement in each of them. The status is returned and not asserted, since a band may be
// refused.
RowsTested test_rows(PermutationCall& whole, int j0, int j1) {
  RowsTested r;
  const auto cells = static_cast<std::size_t>(whole.n * (j1 - j0));
  // 7.0 here and 99 for the status are fillers, so a value the test fails to write shows up as a
  // difference later on.
  for (auto* v : {&r.m, &r.a, &r.p, &r.p_fwer, &r.q, &r.studentised}) v->assign(cells, 7.0);
  r.cell_status.assign(cells, 99);
  // One maximum for each permutation, whatever the height of the band; the combination needs them
  // all.
  r.maxima.assign(static_cast<std::size_t>(whole.permutation.permutations), 7.0);
  zna_grid rows = whole.g;
  rows.n_y = j1 - j0;
  // The x axis stays whole and only the y axis and the mask move to the band's start. The mask has
  // n values a row: for n = 9 and j0 = 4 it starts at entry 36.
  rows.grid_y = whole.grid.data() + j0;
  if (!whole.mask.empty())
    rows.mask = whole.mask.data() + static_cast<std::ptrdiff_t>(whole.n * j0);
  zna_surfaces out;
  zna_surfaces_defaults(&out);
  out.magnitude = r.m.data();
  out.angle = r.a.data();
  out.status = r.cell_status.data();
  zna_permutation_outputs outputs;
  zna_permutation_outputs_defaults(&outputs);
  outputs.p = r.p.data();
  outputs.p_fwer = r.p_fwer.data();
  outputs.q = r.q.data();
  outputs.null_maxima = r.maxima.data();
  outputs.studentised = r.studentised.data();
  r.status = zna_permutation_test(&whole.samples, &rows, &whole.options, &whole.permutation,
                                  &whole.run_options, &out, &outputs, nullptr);
  return r;
}

// A grid with a masked first row, masked cells elsewhere, unsupported cells
// (a narrow kernel on sparse samples) and tied p-values (few permutations).
PermutationCall grid_of_every_kind_of_cell() {
  PermutationCall call(two_populations(45, 21), 9, 19);
  call.bandwidth = 0.9;
  call.permutation.seed = 5;
  // One entry for each cell of the 9 by 9 grid. The first 9 entries, row 0, are masked altogether,
  // which makes a band of that row alone untestable; further on, cells such as 10, 17 and 24 are
  // masked singly.
  call.mask.assign(81, 1.0);
  for (std::size_t c = 0; c < call.mask.size(); ++c) {
    if (c < 9 || c % 7 == 3) call.mask[c] = 0.0;
  }
  return call;
}

// Bands of rows of any split, each tested alone and then combined, give the
// whole grid's bytes: the per-cell values of every band and the family-wise
// and false-discovery values over the whole family.
TEST(PermutationParts, CombineBandsOfAnySplitIntoTheWholeGridsBits) {
  PermutationCall whole = grid_of_every_kind_of_cell();
  ASSERT_EQ(whole.run(), ZNA_OK) << whole.error.message;
  const auto has = [&](std::int32_t status) {
    return std::count(whole.status.begin(), whole.status.end(), status) > 0;
  };
  // Confirms that the scene still has the three kinds of cell; if one were gone, the comparisons
  // below would pass without covering it.
  ASSERT_TRUE(has(ZNA_CELL_VALUE) && has(ZNA_CELL_MASKED) && has(ZNA_CELL_UNSUPPORTED));
  std::vector<double> tested_p;
  for (std::size_t c = 0; c < whole.p.size(); ++c) {
    if (whole.status[c] == ZNA_CELL_VALUE) tested_p.push_back(whole.p[c]);
  }
  // With 19 permutations p can take only the 20 values from 0.05 to 1, so ties are likely; sorting
  // brings equal ones side by side. They matter because q depends on how the p-values of the whole
  // family rank.
  std::sort(tested_p.begin(), tested_p.end());
  ASSERT_NE(std::adjacent_find(tested_p.begin(), tested_p.end()), tested_p.end()) << "no tied p";

  // Row bounds, each pair of neighbours being one band: {0, 4, 5, 9} stands for rows 0 to 3, row 4
  // alone, and rows 5 to 8. The first split is a single band, the last has one row in each.
  const std::vector<std::vector<int>> splits = {
      {0, 9}, {0, 1, 9}, {0, 4, 5, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  for (const std::vector<int>& bounds : splits) {
    SCOPED_TRACE(::testing::PrintToString(bounds));
    std::vector<double> m, p, studentised, maxima;
    std::vector<std::int32_t> status;
    long long parts = 0;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
      RowsTested r = test_rows(whole, bounds[b], bounds[b + 1]);
      // A band without a tested cell is refused and gives no maxima; its
      // cells are the map's.
      ASSERT_TRUE(r.status == ZNA_OK ||
                  (r.status == ZNA_ERR_DATA && bounds[b] == 0 && bounds[b + 1] == 1));
      if (r.status != ZNA_OK) {
        // The refused band still adds its cells, as masked and NaN, so that the joined arrays stay
        // lined up with the grid. It adds no maxima and is not counted in `parts`: for {0, 1, 9}
        // there are 81 cells but one part.
        p.insert(p.end(), r.m.size(), std::numeric_limits<double>::quiet_NaN());
        studentised.insert(studentised.end(), r.m.size(), std::numeric_limits<double>::quiet_NaN());
        status.insert(status.end(), r.m.size(), ZNA_CELL_MASKED);
        m.insert(m.end(), r.m.size(), std::numeric_limits<double>::quiet_NaN());
        continue;
      }
      m.insert(m.end(), r.m.begin(), r.m.end());
      p.insert(p.end(), r.p.begin(), r.p.end());
      studentised.insert(studentised.end(), r.studentised.begin(), r.studentised.end());
      status.insert(status.end(), r.cell_status.begin(), r.cell_status.end());
      // Maxima are joined part after part, 19 from each, so three parts give 57. Their length has
      // to be n_parts times the number of permutations.
      maxima.insert(maxima.end(), r.maxima.begin(), r.maxima.end());
      ++parts;
    }
    ASSERT_EQ(status, whole.status);
    EXPECT_TRUE(same_bits(whole.m, m));
    EXPECT_TRUE(same_bits(whole.studentised, studentised));

    zna_permutation_parts in;
    zna_permutation_parts_defaults(&in);
    in.permutations = whole.permutation.permutations;
    in.cells = static_cast<long long>(status.size());
    in.status = status.data();
    in.p = p.data();
    in.studentised = studentised.data();
    in.n_parts = parts;
    in.maxima = maxima.data();
    std::vector<double> p_fwer(p.size(), 7.0), q(p.size(), 7.0),
        null_maxima(whole.maxima.size(), 7.0);
    zna_permutation_outputs out;
    zna_permutation_outputs_defaults(&out);
    out.p = p.data();  // in place
    out.p_fwer = p_fwer.data();
    out.q = q.data();
    out.null_maxima = null_maxima.data();
    zna_error error{};
    ASSERT_EQ(zna_permutation_combine(&in, &out, &error), ZNA_OK) << error.message;
    EXPECT_TRUE(same_bits(whole.p, p));
    EXPECT_TRUE(same_bits(whole.p_fwer, p_fwer));
    EXPECT_TRUE(same_bits(whole.q, q));
    EXPECT_TRUE(same_bits(whole.maxima, null_maxima));
    EXPECT_TRUE(same_bits(whole.outputs.global_p, out.global_p));
    EXPECT_TRUE(same_bits(whole.outputs.observed_maximum, out.observed_maximum));
    EXPECT_EQ(whole.outputs.tested_cells, out.tested_cells);
    EXPECT_STREQ(whole.outputs.generator, out.generator);
  }
}

TEST(PermutationParts, RefusesPartsThatDoNotMakeAWholeTest) {
  PermutationCall whole = grid_of_every_kind_of_cell();
  ASSERT_EQ(whole.run(), ZNA_OK) << whole.error.message;
  // Holds the C structs together with the arrays they point into. A new one is built for each
  // case, so a change cannot leak into the next.
  struct Inputs {
    zna_permutation_parts parts;
    zna_permutation_outputs out;
    std::vector<double> p, p_fwer, q;
    std::vector<std::int32_t> status;
  };
  struct Case {
    const char* name;
    void (*change)(Inputs&);
    int status;
    const char* argument;
  };
  const Case cases[] = {
      {"no permutations", [](Inputs& in) { in.parts.permutations = 0; }, ZNA_ERR_ARGUMENT,
       "permutations"},
      {"no parts", [](Inputs& in) { in.parts.n_parts = 0; }, ZNA_ERR_ARGUMENT, "n_parts"},
      {"no maxima", [](Inputs& in) { in.parts.maxima = nullptr; }, ZNA_ERR_ARGUMENT, "maxima"},
      {"no studentised", [](Inputs& in) { in.parts.studentised = nullptr; }, ZNA_ERR_ARGUMENT,
       "studentised"},
      {"no q output", [](Inputs& in) { in.out.q = nullptr; }, ZNA_ERR_ARGUMENT, "q"},
      {"a tested cell no part tested",
       [](Inputs& in) {
         // The first cell marked as tested. Setting its p to NaN makes status and p contradict
         // each other, as when no part covered that cell.
         const auto c =
             std::find(in.status.begin(), in.status.end(), ZNA_CELL_VALUE) - in.status.begin();
         in.p[static_cast<std::size_t>(c)] = std::numeric_limits<double>::quiet_NaN();
       },
       ZNA_ERR_ARGUMENT, "p"},
      {"no tested cell",
       [](Inputs& in) { std::fill(in.status.begin(), in.status.end(), ZNA_CELL_MASKED); },
       ZNA_ERR_DATA, "status"},
      {"an outputs struct too small for its size", [](Inputs& in) { in.out.size = 1; },
       ZNA_ERR_ARGUMENT, "outputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in;
    in.p = whole.p;
    in.status = whole.status;
    in.p_fwer.assign(in.p.size(), 7.0);
    in.q.assign(in.p.size(), 7.0);
    zna_permutation_parts_defaults(&in.parts);
    in.parts.permutations = whole.permutation.permutations;
    in.parts.cells = static_cast<long long>(in.p.size());
    in.parts.studentised = whole.studentised.data();
    in.parts.n_parts = 1;
    in.parts.maxima = whole.maxima.data();
    zna_permutation_outputs_defaults(&in.out);
    in.out.p_fwer = in.p_fwer.data();
    in.out.q = in.q.data();
    in.out.p = in.p_fwer.data();
    c.change(in);
    // These two pointers are set after the change, so a case alters status or p through the
    // vectors; a null pointer written by the change would be overwritten here.
    in.parts.status = in.status.data();
    in.parts.p = in.p.data();
    zna_error error{};
    EXPECT_EQ(zna_permutation_combine(&in.parts, &in.out, &error), c.status);
    EXPECT_STREQ(error.argument, c.argument) << error.message;
  }
}

// A caller compiled before `studentised` existed passes a smaller struct:
// the test writes nothing beyond it.
TEST(PermutationParts, OutputsOfAnOlderSizeKeepWorking) {
  PermutationCall call(two_populations(30, 5), 4, 9);
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
  PermutationCall older(two_populations(30, 5), 4, 9);
  // The offset of `studentised` is the size of a struct that ends just before it, so the library
  // can tell from the size that the caller has no such member.
  older.outputs_size = offsetof(zna_permutation_outputs, studentised);
  ASSERT_EQ(older.run(), ZNA_OK) << older.error.message;
  EXPECT_TRUE(same_bits(call.p, older.p));
  EXPECT_TRUE(same_bits(call.p_fwer, older.p_fwer));
  // The buffer still holds its filler of 7.0 throughout, so nothing was written through the member
  // beyond the declared size.
  EXPECT_TRUE(std::all_of(older.studentised.begin(), older.studentised.end(),
                          [](double t) { return t == 7.0; }));
}

// A return value of 0 from the progress callback asks the run to stop, which then ends with
// ZNA_ERR_CANCELLED.
int cancel_at_once(void*, long long, long long) { return 0; }

TEST(PermutationTest, RefusesWhatItCannotTestAndStopsWhenCancelled) {
  struct Case {
    const char* name;
    void (*change)(PermutationCall&);
    int status;
    const char* argument;
  };
  const Case cases[] = {
      {"no permutations", [](PermutationCall& c) { c.permutation.permutations = 0; },
       ZNA_ERR_ARGUMENT, "permutations"},
      {"no p surface", [](PermutationCall&) {}, ZNA_ERR_ARGUMENT, "p"},
      {"bandwidth from the map's checks", [](PermutationCall& c) { c.bandwidth = -1.0; },
       ZNA_ERR_ARGUMENT, "bandwidth"},
      {"no cell with a value", [](PermutationCall& c) { c.bandwidth = 1e-3; }, ZNA_ERR_DATA,
       "grid"},
      {"cancelled", [](PermutationCall& c) { c.run_options.progress = cancel_at_once; },
       ZNA_ERR_CANCELLED, "progress"},
      {"more maxima than permutations", [](PermutationCall& c) { c.maxima_count = 200; },
       ZNA_ERR_ARGUMENT, "null_maxima_count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid call in which each case spoils one thing. With 199 permutations, the 200 maxima
    // asked for in the last case are one too many.
    PermutationCall call(two_populations(30, 5), 4, 199);
    c.change(call);
    int status = 0;
    // Here the change does nothing, and the test is called directly with both output structs at
    // their defaults, where no p array is set.
    if (std::strcmp(c.argument, "p") == 0) {
      zna_surfaces out;
      zna_surfaces_defaults(&out);
      zna_permutation_outputs outputs;
      zna_permutation_outputs_defaults(&outputs);
      status = zna_permutation_test(&call.samples, &call.g, &call.options, &call.permutation,
                                    &call.run_options, &out, &outputs, &call.error);
    } else {
      status = call.run();
    }
    EXPECT_EQ(status, c.status);
    EXPECT_STREQ(call.error.argument, c.argument) << call.error.message;
  }
}

}  // namespace

}  // namespace zonaris::test
