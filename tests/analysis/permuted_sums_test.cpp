// The permutation engine's statistic under permutation k is bit for bit the
// exported driver's value on the permuted sample, for every kind of
// statistic, on random samples salted with the special values (missing codes,
// -0.0, NaN, codes of no allele, cells whose weights all underflow), with the
// variables in one chunk or in many, on every kernel path.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analysis/permutation/evaluator.hpp"
#include "analysis/permutation/generator.hpp"
#include "analysis/permutation/operators.hpp"
#include "analysis/permutation/terms.hpp"
#include "blocks/blocks.hpp"
#include "support/analysis_description.hpp"
#include "support/bits.hpp"
#include "support/drivers.hpp"
#include "support/kernel_paths.hpp"
#include "support/scenes.hpp"

namespace zonaris::analysis::permutation {

namespace {

using test::Scene;

// The statistic a driver maps, and the variable a single-variable driver
// reads: a trait or locus and an allele chosen by the seed (now and then an
// allele nobody carries). Band: which of a dominant locus's two surfaces.
Description statistic_of(const test::Driver& d, const Scene& s, std::uint64_t seed, Band band,
                         test::Inputs& in) {
  Description st = test::description_of(s, d.kind);
  Selection& chosen = st.selection;
  chosen.single = !d.systemic;
  chosen.band = band;
  const int variables = st.variables();
  chosen.variable = variables > 0 ? static_cast<int>(seed % static_cast<unsigned>(variables)) : 0;
  int first = 1;
  for (int l = 0; l < chosen.variable && d.kind == test::Kind::codominant; ++l) {
    first += s.n_alleles[static_cast<std::size_t>(l)];
  }
  chosen.allele = first + static_cast<int>(seed % 3);
  in.number = chosen.variable + 1;
  in.allele = chosen.allele;
  return st;
}

// Whole individuals moved: row `location` of the result is row source[location].
std::vector<double> permuted(const std::vector<double>& data, int n_ind,
                             const std::vector<int>& source) {
  std::vector<double> out(data.size());
  const auto n = static_cast<std::size_t>(n_ind);
  for (std::size_t e = 0; e < data.size(); ++e) {
    out[e] = data[static_cast<std::size_t>(source[e % n]) + n * (e / n)];
  }
  return out;
}

// The sample with every individual repeated `copies` times, each copy a
// little apart: enough locations for several segments of the operators.
Scene widened(const Scene& s, int copies) {
  Scene out = s;
  const auto n = static_cast<std::size_t>(s.n_ind);
  out.n_ind = s.n_ind * copies;
  const auto repeat = [&](const std::vector<double>& data, std::vector<double>& into, double step) {
    const std::size_t columns = n == 0 ? 0 : data.size() / n;
    into.clear();
    for (std::size_t c = 0; c < columns; ++c) {
      for (int r = 0; r < copies; ++r) {
        for (std::size_t k = 0; k < n; ++k) into.push_back(data[k + n * c] + step * r);
      }
    }
  };
  repeat(s.coords, out.coords, 1e-3);
  repeat(s.traits, out.traits, 0.0);
  repeat(s.scores, out.scores, 0.0);
  repeat(s.genotypes, out.genotypes, 0.0);
  // Each cell's distances repeat with the individuals.
  out.dist.clear();
  for (std::size_t c = 0; c < s.cells(); ++c) {
    for (int r = 0; r < copies; ++r) {
      for (std::size_t k = 0; k < n; ++k) out.dist.push_back(s.dist[k + n * c]);
    }
  }
  return out;
}

// The engine's statistic under a few permutations against the drivers on
// the permuted sample, for every driver of the sample's kinds (all kinds for
// a random sample, whose observations cover every kind).
void expect_drivers_bits(const Scene& s, std::uint64_t seed, bool every_kind) {
  std::vector<Cell> cells;
  std::vector<std::size_t> index;
  for (int j = 0; j < s.n_y; ++j) {
    for (int i = 0; i < s.n_x; ++i) {
      const std::size_t c = static_cast<std::size_t>(i) +
                            static_cast<std::size_t>(s.n_x) * static_cast<std::size_t>(j);
      if (s.mask[c] != 1.0) continue;
      cells.push_back({i, j});
      index.push_back(c);
    }
  }
  std::vector<int> strata(static_cast<std::size_t>(s.n_ind));
  for (std::size_t k = 0; k < strata.size(); ++k) strata[k] = static_cast<int>((k * 7) % 3);
  const Shuffler shuffler = seed % 2 == 0 ? Shuffler(s.n_ind) : Shuffler(s.n_ind, strata.data());

  for (const test::Driver& d : test::drivers()) {
    if (!every_kind && d.kind != s.kind) continue;
    if (d.kind == test::Kind::codominant && !d.systemic && s.n_col < 2) continue;
    const GaussianOperators gaussian(s.coords.data(), s.n_ind, s.grid_x.data(), s.grid_y.data(),
                                     s.bandwidth);
    const DistanceOperators distance(s.dist.data(), s.coords.data(), s.n_ind, s.grid_x.data(),
                                     s.grid_y.data(), s.n_x, s.bandwidth, !d.systemic);
    const OperatorSource& operators =
        d.distance ? static_cast<const OperatorSource&>(distance) : gaussian;
    const bool bands = d.kind == test::Kind::dominant && !d.systemic;
    for (const Band band : {Band::present, Band::absent}) {
      if (band == Band::absent && !bands) continue;
      test::Inputs in = s.inputs(d);
      const Description st = statistic_of(d, s, seed, band, in);
      const std::uint64_t ks[] = {0, 1, 2, 7};
      std::vector<std::vector<int>> orders;
      std::vector<std::vector<double>> expected;
      for (const std::uint64_t k : ks) {
        std::vector<int> order(static_cast<std::size_t>(s.n_ind));
        shuffler.permutation(seed, k, order.data());
        const std::vector<double> data = permuted(s.data(d.kind), s.n_ind, order);
        in.data = data.data();
        test::Surfaces out(s.cells(), d.outputs);
        d.library(in, out.outputs());
        orders.push_back(order);
        expected.push_back(out[band == Band::absent ? 2 : 0]);
      }
      // Every kernel path, now and then with short blocks; budget 1 puts
      // every locus or trait in a chunk of its own.
      test::on_every_kernel_path(seed % 3 == 0 ? 3 : 0, [&](const char* path) {
        TileOperators tile;
        ASSERT_EQ(tile.build(operators, cells.data(), cells.size(), blocks::kernels()), 0);
        for (const std::size_t budget : {std::size_t{1}, std::size_t{1} << 21}) {
          const Terms terms(st, budget);
          Evaluator evaluator(terms, blocks::kernels());
          for (std::size_t e = 0; e < orders.size(); ++e) {
            SCOPED_TRACE(std::string(d.name) + (band == Band::absent ? " band 0" : "") + ", seed " +
                         std::to_string(seed) + ", k " + std::to_string(ks[e]) + ", budget " +
                         std::to_string(budget) + ", " + path);
            std::vector<double> actual(cells.size());
            evaluator.evaluate(tile, orders[e].data(), actual.data());
            for (std::size_t c = 0; c < cells.size(); ++c) {
              ASSERT_TRUE(test::same_bits(expected[e][index[c]], actual[c])) << "cell " << index[c];
            }
          }
        }
      });
    }
  }
}

TEST(PermutedSums, AreTheDriversValuesOnThePermutedSample) {
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    Scene s = seed % 10 == 0 ? widened(test::random_sample(seed), 23) : test::random_sample(seed);
    if (seed % 10 == 3) {
      // An infinite coordinate makes every operator NaN; a trait with every
      // value missing must still sum to 0 there, as the drivers' does.
      s.coords[0] = std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k < static_cast<std::size_t>(s.n_ind); ++k) s.traits[k] = -1.0;
    }
    expect_drivers_bits(s, seed, true);
  }
}

// Class codes wider than a byte (a locus of 300 alleles, the high ones
// carried) and, past 65,536 individuals, locations wider than two bytes.
TEST(PermutedSums, WideCodesAndLocationsAreTheDriversValues) {
  Scene s = test::microsatellites(2);
  const auto n = static_cast<std::size_t>(s.n_ind);
  const int added = 300 - s.n_alleles[0];
  for (std::size_t e = 2 * n; e < s.genotypes.size(); ++e) {
    if (s.genotypes[e] != 0.0) s.genotypes[e] += added;
  }
  for (std::size_t k = 0; k < n; k += 5) s.genotypes[k] = 300 - static_cast<double>(k % 7);
  s.n_alleles[0] = 300;
  s.n_alleles_total += added;
  expect_drivers_bits(s, 4, false);
  // One locus is enough for the long lists.
  s.n_col = 2;
  s.n_var = 1;
  s.n_alleles.resize(1);
  s.n_alleles_total = s.n_alleles[0];
  s.genotypes.resize(2 * n);
  expect_drivers_bits(widened(s, 330), 5, false);
}

TEST(Shuffler, MovesIndividualsOnlyWithinTheirStratum) {
  const int strata[] = {4, 1, 4, 4, 1, 9, 4, 1};
  const Shuffler shuffler(8, strata);
  std::vector<int> source(8);
  bool moved = false;
  for (std::uint64_t k = 0; k < 50; ++k) {
    shuffler.permutation(3, k, source.data());
    std::vector<int> seen(8, 0);
    for (int location = 0; location < 8; ++location) {
      EXPECT_EQ(strata[source[static_cast<std::size_t>(location)]], strata[location]);
      ++seen[static_cast<std::size_t>(source[static_cast<std::size_t>(location)])];
      moved = moved || source[static_cast<std::size_t>(location)] != location;
    }
    for (const int count : seen) EXPECT_EQ(count, 1);
  }
  EXPECT_TRUE(moved);
}

}  // namespace

}  // namespace zonaris::analysis::permutation
