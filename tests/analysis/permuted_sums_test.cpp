// The permutation engine's statistic under permutation k is bit for bit the
// exported driver's value on the permuted sample, for every kind of
// statistic, on random samples salted with the special values (missing codes,
// -0.0, NaN, codes of no allele, cells whose weights all underflow), with the
// variables in one chunk or in many.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analysis/permutation/evaluator.hpp"
#include "analysis/permutation/generator.hpp"
#include "analysis/permutation/operators.hpp"
#include "analysis/permutation/terms.hpp"
#include "support/bits.hpp"
#include "support/samples.hpp"
#include "zonaris.h"

namespace zonaris::analysis::permutation {

namespace {

using test::Sample;

// One statistic: how the engine describes it and how the exported driver maps
// it, given the data to map.
struct Case {
  const char* name;
  Kind kind;
  bool single;
  Band band;
};

const Case kCases[] = {
    {"wombling_quantit", Kind::quantitative, false, Band::present},
    {"wombling_aflp", Kind::dominant, false, Band::present},
    {"wombling_codo", Kind::codominant, false, Band::present},
    {"systemic_allelic_quantit", Kind::quantitative, true, Band::present},
    {"systemic_allelic_dom band 1", Kind::dominant, true, Band::present},
    {"systemic_allelic_dom band 0", Kind::dominant, true, Band::absent},
    {"systemic_allelic_codom", Kind::codominant, true, Band::present},
};

const std::vector<double>& data_of(const Sample& s, Kind kind) {
  return kind == Kind::quantitative ? s.traits : kind == Kind::dominant ? s.scores : s.genotypes;
}

Statistic statistic_of(const Case& c, const Sample& s, std::uint64_t seed) {
  Statistic st;
  st.kind = c.kind;
  st.n_ind = s.n_ind;
  st.data = data_of(s, c.kind).data();
  st.n_var = s.n_var;
  st.n_col = s.n_col;
  st.n_alleles = s.n_alleles.data();
  st.single = c.single;
  st.band = c.band;
  const int variables = c.kind == Kind::codominant ? s.n_col / 2 : s.n_var;
  st.variable = variables > 0 ? static_cast<int>(seed % static_cast<unsigned>(variables)) : 0;
  if (c.kind == Kind::codominant && c.single) {
    int first = 1;
    for (int l = 0; l < st.variable; ++l) first += s.n_alleles[static_cast<std::size_t>(l)];
    st.allele = first + static_cast<int>(seed % 3);  // now and then an allele nobody carries
  }
  return st;
}

// The driver's magnitude surface on `data`.
std::vector<double> driver(const Case& c, const Sample& s, const Statistic& st,
                           const std::vector<double>& data) {
  std::vector<double> m(s.cells(), 0.0), a(s.cells(), 0.0), m0(s.cells()), a0(s.cells());
  const int number = st.variable + 1;
  const double* xy = s.coords.data();
  const double* gx = s.grid_x.data();
  const double* gy = s.grid_y.data();
  const double* mask = s.mask.data();
  const double* d = data.data();
  switch (c.kind) {
    case Kind::quantitative:
      if (c.single) {
        systemic_allelic_quantit(m.data(), a.data(), xy, d, &s.bandwidth, &number, gx, gy, &s.n_x,
                                 &s.n_y, &s.n_ind, mask);
      } else {
        wombling_quantit(d, xy, &s.n_ind, &s.n_var, gx, &s.n_x, gy, &s.n_y, mask, &s.bandwidth,
                         m.data(), a.data());
      }
      break;
    case Kind::dominant:
      if (c.single) {
        systemic_allelic_dom(m.data(), a.data(), m0.data(), a0.data(), xy, d, &s.bandwidth, &number,
                             gx, gy, &s.n_x, &s.n_y, &s.n_ind, mask);
        if (c.band == Band::absent) m = m0;
      } else {
        wombling_aflp(d, xy, &s.n_ind, &s.n_var, gx, &s.n_x, gy, &s.n_y, mask, &s.bandwidth,
                      m.data(), a.data());
      }
      break;
    case Kind::codominant:
      if (c.single) {
        systemic_allelic_codom(m.data(), a.data(), xy, d, &s.bandwidth, &st.allele, &number, gx, gy,
                               &s.n_x, &s.n_y, &s.n_ind, mask);
      } else {
        wombling_codo(d, xy, &s.n_ind, &s.n_col, s.n_alleles.data(), gx, &s.n_x, gy, &s.n_y, mask,
                      &s.bandwidth, m.data(), a.data());
      }
      break;
  }
  return m;
}

// Whole individuals moved: row `location` of the result is row source[location].
std::vector<double> permuted(const std::vector<double>& data, int n_ind, const std::vector<int>& source) {
  std::vector<double> out(data.size());
  const auto n = static_cast<std::size_t>(n_ind);
  for (std::size_t e = 0; e < data.size(); ++e) {
    out[e] = data[static_cast<std::size_t>(source[e % n]) + n * (e / n)];
  }
  return out;
}

// The sample with every individual repeated `copies` times, each copy a
// little apart: enough locations for several segments of the operators.
Sample widened(const Sample& s, int copies) {
  Sample out = s;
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
  return out;
}

TEST(PermutedSums, AreTheDriversValuesOnThePermutedSample) {
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    Sample s = seed % 10 == 0 ? widened(test::random_sample(seed), 23) : test::random_sample(seed);
    if (seed % 10 == 3) {
      // An infinite coordinate makes every operator NaN; a trait with every
      // value missing must still sum to 0 there, as the drivers' does.
      s.coords[0] = std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k < static_cast<std::size_t>(s.n_ind); ++k) s.traits[k] = -1.0;
    }
    std::vector<Cell> cells;
    std::vector<std::size_t> index;
    for (int j = 0; j < s.n_y; ++j) {
      for (int i = 0; i < s.n_x; ++i) {
        const std::size_t c = static_cast<std::size_t>(i) + static_cast<std::size_t>(s.n_x) * static_cast<std::size_t>(j);
        if (s.mask[c] != 1.0) continue;
        cells.push_back({i, j});
        index.push_back(c);
      }
    }
    const GaussianOperators source(s.coords.data(), s.n_ind, s.grid_x.data(), s.grid_y.data(), s.bandwidth);
    TileOperators tile;
    ASSERT_EQ(tile.build(source, cells.data(), cells.size()), 0);
    std::vector<int> strata(static_cast<std::size_t>(s.n_ind));
    for (std::size_t k = 0; k < strata.size(); ++k) strata[k] = static_cast<int>((k * 7) % 3);
    const Shuffler shuffler = seed % 2 == 0 ? Shuffler(s.n_ind) : Shuffler(s.n_ind, strata.data());

    for (const Case& c : kCases) {
      if (c.kind == Kind::codominant && s.n_col < 2 && c.single) continue;
      const Statistic st = statistic_of(c, s, seed);
      // Budget 1: every locus or trait in a chunk of its own; SSE2 as well
      // as the 256-bit kernels where the processor has them.
      for (const std::size_t budget : {std::size_t{1}, std::size_t{1} << 21}) {
        const Terms terms(st, budget);
        Evaluator evaluator(terms, budget == 1);
        for (const std::uint64_t k : {0ULL, 1ULL, 2ULL, 7ULL}) {
          SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed) + ", k " +
                       std::to_string(k) + ", budget " + std::to_string(budget));
          std::vector<int> order(static_cast<std::size_t>(s.n_ind));
          shuffler.permutation(seed, k, order.data());
          const std::vector<double> expected = driver(c, s, st, permuted(data_of(s, c.kind), s.n_ind, order));
          std::vector<double> actual(cells.size());
          evaluator.evaluate(tile, order.data(), actual.data());
          for (std::size_t e = 0; e < cells.size(); ++e) {
            ASSERT_TRUE(test::same_bits(expected[index[e]], actual[e])) << "cell " << index[e];
          }
        }
      }
    }
  }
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
