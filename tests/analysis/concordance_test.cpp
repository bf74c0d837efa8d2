// The concordance null against brute-force computations: each variable's
// gradient and noise scale from plain refits of every cell's slopes, the
// replicates from the generator's displacements (pinned by its golden
// table), then p, max-T and the global p by plain loops; the same bits for
// any thread count and tile size; the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analysis/permutation/concordance.hpp"
#include "analysis/permutation/null_distribution.hpp"
#include "analysis/permutation/torus.hpp"
#include "analysis/permutation_call.hpp"
#include "support/analysis_description.hpp"
#include "support/bits.hpp"
#include "support/brute_slopes.hpp"

namespace zonaris::test {

namespace {

namespace permutation = analysis::permutation;

// The two-population sample's loci read three ways: as genotypes; as
// dominant bands (first allele carried on the first column), every seventh
// score missing (-1); as traits (copies of the first allele plus a little of the
// individual's index), every ninth value missing.
Scene in_kind(Kind kind, int n_ind, std::uint64_t seed) {
  Scene s = two_populations(n_ind, seed);
  const auto n = static_cast<std::size_t>(s.n_ind);
  for (std::size_t l = 0; l < static_cast<std::size_t>(s.n_var); ++l) {
    const double first = 1 + 4 * static_cast<double>(l);
    for (std::size_t k = 0; k < n; ++k) {
      const double a = s.genotypes[k + n * 2 * l];
      const double b = s.genotypes[k + n * (2 * l + 1)];
      s.scores.push_back((k + l) % 7 == 3 ? -1.0 : a == first ? 1.0 : 0.0);
      s.traits.push_back((k + 2 * l) % 9 == 4 ? -1.0
                                              : (a == first) + (b == first) + 0.01 * double(k % 5));
    }
  }
  s.kind = kind;
  return s;
}

// Each variable of locus l as the definition reads it: its value and whether
// individual k is observed for it.
struct Variable {
  std::vector<double> value;
  std::vector<bool> observed;
};
std::vector<std::vector<Variable>> variables_by_locus(const Scene& s, Kind kind) {
  const auto n = static_cast<std::size_t>(s.n_ind);
  std::vector<std::vector<Variable>> loci(static_cast<std::size_t>(s.n_var));
  for (std::size_t l = 0; l < loci.size(); ++l) {
    if (kind == Kind::quantitative) {
      Variable v{{}, {}};
      for (std::size_t k = 0; k < n; ++k) {
        const double t = s.traits[k + n * l];
        v.value.push_back(t == -1.0 ? 0.0 : t);
        v.observed.push_back(t != -1.0);
      }
      loci[l].push_back(v);
    } else if (kind == Kind::dominant) {
      for (const double band : {0.0, 1.0}) {
        Variable v{{}, {}};
        for (std::size_t k = 0; k < n; ++k) {
          const double score = s.scores[k + n * l];
          v.value.push_back(score == band ? 1.0 : 0.0);
          v.observed.push_back(score == 0.0 || score == 1.0);
        }
        loci[l].push_back(v);
      }
    } else {
      const int first = 1 + 4 * static_cast<int>(l);
      for (int allele = first; allele < first + s.n_alleles[l]; ++allele) {
        Variable v{{}, {}};
        for (std::size_t k = 0; k < n; ++k) {
          v.value.push_back((s.genotypes[k + n * 2 * l] == allele) +
                            (s.genotypes[k + n * (2 * l + 1)] == allele));
          v.observed.push_back(true);
        }
        loci[l].push_back(v);
      }
    }
  }
  return loci;
}

// Each variable's magnitude and noise scale at grid cell (i, j) from a plain
// refit, per locus: the noise scale is sd_v times the norm of the slope rows
// of the individuals observed for v.
struct Gradient {
  long double magnitude, scale;
};
using CellGradients = std::vector<std::vector<Gradient>>;  // per locus, per variable
CellGradients brute_gradients(const PermutationCall& call,
                              const std::vector<std::vector<Variable>>& loci, int i, int j) {
  const Scene& s = call.sample;
  const std::vector<SlopeRow> rows =
      brute_slope_rows(s.coords.data(), s.n_ind, call.grid[static_cast<std::size_t>(i)],
                       call.grid[static_cast<std::size_t>(j)], call.bandwidth);
  CellGradients cell(loci.size());
  for (std::size_t l = 0; l < loci.size(); ++l) {
    for (const Variable& v : loci[l]) {
      long double x = 0, y = 0, count = 0, sum = 0, norm = 0;
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!v.observed[k]) continue;
        x += rows[k].x * v.value[k];
        y += rows[k].y * v.value[k];
        count += 1;
        sum += v.value[k];
        norm += rows[k].x * rows[k].x + rows[k].y * rows[k].y;
      }
      long double squares = 0;
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (v.observed[k]) squares += (v.value[k] - sum / count) * (v.value[k] - sum / count);
      }
      const long double scale = count >= 2 ? std::sqrt(squares / (count - 1)) * std::sqrt(norm) : 0;
      cell[l].push_back({std::sqrt(x * x + y * y), scale});
    }
  }
  return cell;
}

// The tested cells of a call, in cell order, with their brute-force gradients.
struct BruteFamily {
  std::vector<std::size_t> cells;   // grid indices
  std::vector<CellGradients> at;    // per tested cell
  std::vector<int> block;           // per locus
  std::vector<std::int64_t> index;  // per grid cell: its place in `cells`, or -1
  std::size_t blocks() const { return static_cast<std::size_t>(block.back()) + 1; }

  // Block b at tested cell `to` with the gradients of tested cell `from`: each
  // variable's squared magnitude less its noise at `from`, the noise of `to`
  // added back, over the locus's scale at `to`.
  long double value(std::size_t b, std::size_t from, std::size_t to) const {
    long double sum = 0;
    for (std::size_t l = 0; l < block.size(); ++l) {
      if (static_cast<std::size_t>(block[l]) != b) continue;
      long double magnitude = 0, scale = 0;
      for (std::size_t v = 0; v < at[to][l].size(); ++v) {
        const Gradient& source = at[from][l][v];
        const Gradient& target = at[to][l][v];
        const long double squared = source.magnitude * source.magnitude -
                                    source.scale * source.scale + target.scale * target.scale;
        magnitude += squared > 0 ? std::sqrt(squared) : 0;
        scale += target.scale;
      }
      if (scale > 0) sum += magnitude / scale;
    }
    return sum;
  }
};
BruteFamily brute_family(const PermutationCall& call, Kind kind, const std::vector<int>& block) {
  const auto loci = variables_by_locus(call.sample, kind);
  BruteFamily f;
  f.block = block;
  f.index.assign(call.status.size(), -1);
  for (std::size_t c = 0; c < call.status.size(); ++c) {
    if (call.status[c] != ZNA_CELL_VALUE) continue;
    f.index[c] = static_cast<std::int64_t>(f.cells.size());
    f.cells.push_back(c);
    const int i = static_cast<int>(c % static_cast<std::size_t>(call.n));
    const int j = static_cast<int>(c / static_cast<std::size_t>(call.n));
    f.at.push_back(brute_gradients(call, loci, i, j));
  }
  return f;
}

// T_k at every tested cell: each block's value with the gradients of the cell
// its displacement names, or of the drawn tested cell where that one is not
// tested.
std::vector<long double> brute_replicate(const PermutationCall& call, const BruteFamily& f,
                                         std::uint64_t k) {
  const auto n_x = static_cast<std::uint32_t>(call.g.n_x);
  const auto n_y = static_cast<std::uint32_t>(call.g.n_y);
  std::vector<long double> t(f.cells.size(), 0.0L);
  for (std::size_t b = 0; b < f.blocks(); ++b) {
    const permutation::Displacement moved(call.permutation.seed, k, b, n_x, n_y);
    for (std::size_t e = 0; e < f.cells.size(); ++e) {
      const auto i = static_cast<std::uint32_t>(f.cells[e] % n_x);
      const auto j = static_cast<std::uint32_t>(f.cells[e] / n_x);
      const std::int64_t at = f.index[moved.source(i, j)];
      const std::size_t from =
          at >= 0 ? static_cast<std::size_t>(at)
                  : moved.fallback(i, j, static_cast<std::uint32_t>(f.cells.size()));
      t[e] += f.value(b, from, e);
    }
  }
  return t;
}

struct Case {
  const char* name;
  Kind kind;
  std::vector<int> labels;  // empty: one block per locus
};
const std::vector<Case> kCases = {
    {"codominant", Kind::codominant, {}},
    {"codominant in blocks", Kind::codominant, {7, 7, 7, 3, 3, 9, 9, 9, 9, 1, 2, 2}},
    {"dominant", Kind::dominant, {}},
    {"traits with missing values", Kind::quantitative, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
};

std::vector<int> blocks_of(const std::vector<int>& labels, std::size_t loci) {
  std::vector<int> block(loci, 0);
  for (std::size_t l = 1; l < loci; ++l)
    block[l] = block[l - 1] + (labels.empty() || labels[l] != labels[l - 1]);
  return block;
}

// A 9 x 7 grid whose mask leaves out a corner and a hole, so that some
// displaced cells fall outside the family.
PermutationCall concordance_call(const Case& c, long long m) {
  PermutationCall call(in_kind(c.kind, 60, 5), 9, m);
  call.kind = c.kind;
  call.minus_one_as_missing = true;
  call.rows = 7;
  call.bandwidth = 2.0;
  call.permutation.seed = 11;
  call.permutation.null_model = ZNA_NULL_CONCORDANCE;
  call.permutation.locus_blocks = c.labels.empty() ? nullptr : c.labels.data();
  call.mask.assign(63, 1.0);
  for (const int c0 : {0, 1, 9, 30, 31, 40}) call.mask[static_cast<std::size_t>(c0)] = 0.0;
  return call;
}

TEST(Concordance, BlockValuesAreThoseOfABruteForceRefit) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PermutationCall call = concordance_call(c, 9);
    ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
    EXPECT_STREQ(call.outputs.generator, "splitmix64-torus-v1");
    const std::vector<int> block = blocks_of(c.labels, 12);
    const BruteFamily f = brute_family(call, c.kind, block);
    ASSERT_GT(f.cells.size(), 40u);

    const analysis::Description d = description_of(call.sample, c.kind);
    std::vector<permutation::Cell> family;
    for (const std::size_t cell : f.cells)
      family.push_back({static_cast<int>(cell % 9), static_cast<int>(cell / 9)});
    const permutation::GaussianOperators operators(
        call.sample.coords.data(), d.n_ind, call.grid.data(), call.grid.data(), call.bandwidth);
    analysis::run::Settings threads;
    threads.threads = 2;
    const permutation::ConcordanceMaps maps(
        d, operators, family, permutation::blocks_of_loci(d, call.permutation.locus_blocks),
        threads);
    ASSERT_EQ(maps.blocks(), f.blocks());
    // Every cell's own values, and each cell's values with the gradients of a
    // cell far from it (where the noise added back differs).
    double worst = 0.0;
    for (std::size_t b = 0; b < maps.blocks(); ++b) {
      for (std::size_t e = 0; e < f.cells.size(); ++e) {
        for (const std::size_t from : {e, f.cells.size() - 1 - e}) {
          // A block whose every squared gradient falls below 0 there is 0.
          const double expected = static_cast<double>(f.value(b, from, e));
          worst = std::max(worst,
                           std::fabs(maps.value(b, from, e) - expected) / std::max(expected, 1e-3));
        }
      }
    }
    EXPECT_LT(worst, 1e-10);
  }
}

// p, every replicate's maximum, p_fwer and the global p from the brute-force
// maps and displacements. Counts are exact; a replicate within 1e-9 of a
// cell's observed value (where the brute force's rounding could decide the
// comparison) would leave the cell out, and none is expected.
TEST(Concordance, GivesThePMaxTAndGlobalPOfABruteForceLoop) {
  constexpr long long m = 99;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PermutationCall call = concordance_call(c, m);
    ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
    const BruteFamily f = brute_family(call, c.kind, blocks_of(c.labels, 12));
    std::vector<long double> observed(f.cells.size(), 0.0L);
    for (std::size_t e = 0; e < f.cells.size(); ++e) {
      for (std::size_t b = 0; b < f.blocks(); ++b) observed[e] += f.value(b, e, e);
    }
    std::vector<std::vector<long double>> replicates;
    std::vector<long long> exceed(f.cells.size(), 0);
    int near_ties = 0;
    for (long long k = 1; k <= m; ++k) {
      replicates.push_back(brute_replicate(call, f, static_cast<std::uint64_t>(k)));
      for (std::size_t e = 0; e < f.cells.size(); ++e) {
        const long double t = replicates.back()[e];
        exceed[e] += t >= observed[e];
        near_ties += std::fabs(t - observed[e]) <= 1e-9L * observed[e];
      }
    }
    ASSERT_EQ(near_ties, 0);
    std::vector<long double> mean(f.cells.size(), 0.0L), sd(f.cells.size(), 0.0L);
    for (std::size_t e = 0; e < f.cells.size(); ++e) {
      for (const auto& r : replicates) mean[e] += r[e] / m;
      for (const auto& r : replicates) sd[e] += (r[e] - mean[e]) * (r[e] - mean[e]) / m;
      sd[e] = std::sqrt(sd[e]);
      EXPECT_TRUE(same_bits(static_cast<double>(exceed[e] + 1) / (m + 1.0), call.p[f.cells[e]]))
          << "cell " << f.cells[e];
      const double z = static_cast<double>((observed[e] - mean[e]) / sd[e]);
      EXPECT_NEAR(call.studentised[f.cells[e]], z, 1e-9 * std::max(1.0, std::fabs(z)));
    }
    std::vector<long double> maxima;
    for (std::size_t k = 0; k < replicates.size(); ++k) {
      long double top = -std::numeric_limits<long double>::infinity();
      for (std::size_t e = 0; e < f.cells.size(); ++e)
        top = std::max(top, (replicates[k][e] - mean[e]) / sd[e]);
      maxima.push_back(top);
      EXPECT_NEAR(call.maxima[k], static_cast<double>(top),
                  1e-9 * std::fabs(static_cast<double>(top)));
    }
    long double observed_maximum = -std::numeric_limits<long double>::infinity();
    for (std::size_t e = 0; e < f.cells.size(); ++e) {
      const long double t = (observed[e] - mean[e]) / sd[e];
      observed_maximum = std::max(observed_maximum, t);
      const auto above =
          std::count_if(maxima.begin(), maxima.end(), [&](long double x) { return x >= t; });
      EXPECT_TRUE(same_bits(static_cast<double>(above + 1) / (m + 1.0), call.p_fwer[f.cells[e]]))
          << "cell " << f.cells[e];
    }
    const auto beyond = std::count_if(maxima.begin(), maxima.end(),
                                      [&](long double x) { return x >= observed_maximum; });
    EXPECT_TRUE(same_bits(static_cast<double>(beyond + 1) / (m + 1.0), call.outputs.global_p));
  }
}

// The fixed kernel and the adaptive one (each cell its own bandwidth, the
// fit's operators those of the free test).
TEST(Concordance, GivesTheSameBitsForAnyThreadCountAndTileSize) {
  for (const int neighbours : {0, 8}) {
    const auto call = [&](int threads, int tile) {
      PermutationCall c = concordance_call(kCases[1], 49);
      c.options.neighbours = neighbours;
      c.run_options.threads = threads;
      c.run_options.tile_cells = tile;
      return c;
    };
    PermutationCall first = call(1, 0);
    ASSERT_EQ(first.run(), ZNA_OK) << first.error.message;
    for (const int threads : {3, 0}) {
      for (const int tile : {0, 8, 24}) {
        SCOPED_TRACE("neighbours " + std::to_string(neighbours) + ", threads " +
                     std::to_string(threads) + ", tile " + std::to_string(tile));
        PermutationCall again = call(threads, tile);
        ASSERT_EQ(again.run(), ZNA_OK) << again.error.message;
        for (const auto member :
             {&PermutationCall::p, &PermutationCall::p_fwer, &PermutationCall::q,
              &PermutationCall::maxima, &PermutationCall::studentised}) {
          EXPECT_TRUE(
              same_bits((first.*member).data(), (again.*member).data(), (first.*member).size()));
        }
        EXPECT_TRUE(same_bits(first.outputs.global_p, again.outputs.global_p));
      }
    }
  }
}

TEST(Concordance, RefusesWhatItCannotTestNamingTheInput) {
  struct Refused {
    const char* name;
    void (*change)(PermutationCall&, std::vector<int>&);
    const char* argument;
    const char* says;
  };
  const std::vector<Refused> refused = {
      {"strata",
       [](PermutationCall& call, std::vector<int>& v) {
         v.assign(60, 1);
         call.permutation.strata = v.data();
       },
       "strata", "ZNA_NULL_FREE"},
      {"one block",
       [](PermutationCall& call, std::vector<int>& v) {
         v.assign(12, 4);
         call.permutation.locus_blocks = v.data();
       },
       "null_model", "at least two loci, traits or blocks"},
      {"a block that is not a run",
       [](PermutationCall& call, std::vector<int>& v) {
         v = {0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2};
         call.permutation.locus_blocks = v.data();
       },
       "locus_blocks", "locus 4 has the label of locus 0"},
      {"a single variable",
       [](PermutationCall& call, std::vector<int>&) {
         call.options.analysis = ZNA_VARIABLE;
         call.options.variable = 1;
         call.options.allele = 1;
       },
       "null_model", "at least two"},
      {"an unknown null",
       [](PermutationCall& call, std::vector<int>&) { call.permutation.null_model = 2; },
       "null_model", "ZNA_NULL_CONCORDANCE"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    PermutationCall call = concordance_call(kCases[0], 9);
    std::vector<int> values;
    r.change(call, values);
    EXPECT_EQ(call.run(), ZNA_ERR_ARGUMENT);
    EXPECT_STREQ(call.error.argument, r.argument);
    EXPECT_NE(std::string(call.error.message).find(r.says), std::string::npos)
        << call.error.message;
  }
}

}  // namespace

}  // namespace zonaris::test
