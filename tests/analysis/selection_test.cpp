// What is analysed, given as a zna_selection: it wins over the options' own
// analysis, variable and allele and gives the bits they give, through the
// map, the permutation test and the bandwidth score; an own field that says
// something else is refused by name; a selection is read up to its size.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "support/analysis_samples.hpp"
#include "support/bits.hpp"
#include "support/scenes.hpp"
#include "zonaris_analysis.h"

namespace {

using zonaris::test::same_bits;

constexpr int kGrid = 6;
constexpr int kLocus = 2;
constexpr int kAllele = 6;  // the second allele of locus 2 (loci of 4 alleles from code 1)

// Forty individuals either side of x = 5, their genotypes as each kind of
// data: as they are, as traits (the codes), as bands (the first allele of
// each locus carried or not).
struct Sample {
  zonaris::test::Scene scene = zonaris::test::two_populations(40, 3);
  std::vector<double> data;
  zna_samples samples;

  explicit Sample(int kind) {
    samples = zna_samples_of(scene, zonaris::test::Kind::codominant);
    samples.kind = kind;
    if (kind == ZNA_CODOMINANT) return;
    const auto n = static_cast<std::size_t>(scene.n_ind);
    for (int l = 0; l < scene.n_var; ++l) {
      const double first = 1 + 4 * l;
      for (std::size_t k = 0; k < n; ++k) {
        const double a = scene.genotypes[k + n * static_cast<std::size_t>(2 * l)];
        const double b = scene.genotypes[k + n * static_cast<std::size_t>(2 * l + 1)];
        data.push_back(kind == ZNA_QUANTITATIVE ? a + b : (a == first || b == first ? 1.0 : 0.0));
      }
    }
    samples.n_col = scene.n_var;
    samples.data = data.data();
    samples.n_alleles = nullptr;
  }
};

// The outputs of a map, a permutation test and a bandwidth score with one set
// of options.
struct Results {
  int status = ZNA_OK;
  zna_error error{};
  std::vector<double> grid;
  std::vector<double> m, a, m0, a0, n_eff, p, p_fwer, q;
  std::vector<std::int32_t> cells;
  zna_bandwidth_evaluation score{};

  zna_grid grid_struct() const {
    zna_grid g;
    zna_grid_defaults(&g);
    g.n_x = g.n_y = kGrid;
    g.grid_x = g.grid_y = grid.data();
    return g;
  }
  zna_surfaces surfaces() {
    const std::size_t cells_count = kGrid * kGrid;
    for (auto* v : {&m, &a, &m0, &a0, &n_eff, &p, &p_fwer, &q}) v->assign(cells_count, 7.0);
    cells.assign(cells_count, 99);
    zna_surfaces out;
    zna_surfaces_defaults(&out);
    out.magnitude = m.data();
    out.angle = a.data();
    out.magnitude_absent = m0.data();
    out.angle_absent = a0.data();
    out.status = cells.data();
    out.n_eff = n_eff.data();
    return out;
  }
};

zna_run_options one_thread() {
  zna_run_options run;
  zna_run_options_defaults(&run);
  run.threads = 1;
  return run;
}

Results map(const zna_samples& s, const zna_map_options& o) {
  Results r;
  for (int i = 0; i < kGrid; ++i) r.grid.push_back(10.0 * (i + 0.5) / kGrid);
  const zna_grid g = r.grid_struct();
  zna_surfaces out = r.surfaces();
  const zna_run_options run = one_thread();
  r.status = zna_map(&s, &g, &o, &run, &out, &r.error);
  return r;
}

Results permutation_test(const zna_samples& s, const zna_map_options& o) {
  Results r;
  for (int i = 0; i < kGrid; ++i) r.grid.push_back(10.0 * (i + 0.5) / kGrid);
  const zna_grid g = r.grid_struct();
  zna_surfaces out = r.surfaces();
  const zna_run_options run = one_thread();
  zna_permutation_options permutations;
  zna_permutation_options_defaults(&permutations);
  permutations.permutations = 19;
  zna_permutation_outputs tested;
  zna_permutation_outputs_defaults(&tested);
  tested.p = r.p.data();
  tested.p_fwer = r.p_fwer.data();
  tested.q = r.q.data();
  r.status = zna_permutation_test(&s, &g, &o, &permutations, &run, &out, &tested, &r.error);
  return r;
}

Results score(const zna_samples& s, const zna_bandwidth_options& o) {
  Results r;
  const zna_run_options run = one_thread();
  r.status = zna_bandwidth_score(&s, &o, 2.0, 0, &run, &r.score, &r.error);
  return r;
}

void expect_same(const Results& expected, const Results& actual) {
  ASSERT_EQ(expected.status, ZNA_OK) << expected.error.message;
  ASSERT_EQ(actual.status, ZNA_OK) << actual.error.message;
  EXPECT_EQ(expected.cells, actual.cells);
  for (const auto member : {&Results::m, &Results::a, &Results::m0, &Results::a0, &Results::n_eff,
                            &Results::p, &Results::p_fwer, &Results::q}) {
    EXPECT_TRUE(same_bits(expected.*member, actual.*member));
  }
  EXPECT_EQ(std::memcmp(&expected.score, &actual.score, sizeof expected.score), 0);
}

struct Chosen {
  int analysis, variable, allele;
};

// The options of `chosen` through their own fields, through a selection
// alone, or through both.
enum class Given { own_fields, selection, both };

template <class Options>
void choose(Options& o, const Chosen& chosen, Given given, zna_selection& selection) {
  zna_selection_defaults(&selection);
  selection.analysis = chosen.analysis;
  selection.variable = chosen.variable;
  selection.allele = chosen.allele;
  if (given != Given::selection) {
    o.analysis = chosen.analysis;
    o.variable = chosen.variable;
    o.allele = chosen.allele;
  }
  if (given != Given::own_fields) o.selection = &selection;
}

Results all_three(const zna_samples& s, const Chosen& chosen, Given given) {
  zna_selection selection;
  zna_map_options o;
  zna_map_options_defaults(&o);
  o.bandwidth = 2.0;
  choose(o, chosen, given, selection);
  Results r = permutation_test(s, o);
  const Results mapped = map(s, o);
  if (mapped.status != ZNA_OK || !same_bits(mapped.m, r.m)) r.status = ZNA_ERR_INTERNAL;
  zna_bandwidth_options b;
  zna_bandwidth_options_defaults(&b);
  choose(b, chosen, given, selection);
  const Results scored = score(s, b);
  r.score = scored.score;
  if (scored.status != ZNA_OK) r.status = scored.status;
  return r;
}

TEST(Selection, GivesTheBitsOfTheFieldsItReplacesInEveryAnalysis) {
  for (const int kind : {ZNA_QUANTITATIVE, ZNA_DOMINANT, ZNA_CODOMINANT}) {
    const Sample sample(kind);
    const Chosen systemic{ZNA_SYSTEMIC, 0, 0};
    const Chosen one{ZNA_VARIABLE, kLocus, kind == ZNA_CODOMINANT ? kAllele : 0};
    for (const Chosen& chosen : {systemic, one}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", analysis " << chosen.analysis);
      const Results own = all_three(sample.samples, chosen, Given::own_fields);
      expect_same(own, all_three(sample.samples, chosen, Given::selection));
      expect_same(own, all_three(sample.samples, chosen, Given::both));
    }
    // The selection is read, not the default fields beside it: one variable
    // is not the systemic map.
    const Results variable = all_three(sample.samples, one, Given::selection);
    const Results whole = all_three(sample.samples, systemic, Given::own_fields);
    EXPECT_FALSE(same_bits(variable.m, whole.m));
  }
}

TEST(Selection, AnOwnFieldThatDisagreesIsRefusedByName) {
  const Sample sample(ZNA_CODOMINANT);
  const Chosen allele{ZNA_VARIABLE, kLocus, kAllele};
  const struct {
    Chosen selection, own;
    const char* field;
  } cases[] = {
      {allele, {ZNA_SYSTEMIC, kLocus + 1, kAllele}, "variable"},
      {allele, {ZNA_VARIABLE, kLocus, kAllele + 1}, "allele"},
      {{ZNA_SYSTEMIC, 0, 0}, {ZNA_VARIABLE, 0, 0}, "analysis"},
      {{ZNA_SYSTEMIC, 0, 0}, {ZNA_SYSTEMIC, 0, kAllele}, "allele"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    zna_selection selection;
    zna_map_options o;
    zna_map_options_defaults(&o);
    choose(o, c.selection, Given::selection, selection);
    o.analysis = c.own.analysis;
    o.variable = c.own.variable;
    o.allele = c.own.allele;
    zna_bandwidth_options b;
    zna_bandwidth_options_defaults(&b);
    b.selection = &selection;
    b.analysis = c.own.analysis;
    b.variable = c.own.variable;
    b.allele = c.own.allele;

    zna_error checked{};
    EXPECT_EQ(zna_check_samples(&sample.samples, &o, &checked), ZNA_ERR_ARGUMENT);
    EXPECT_STREQ(checked.argument, c.field);
    for (const Results& r :
         {map(sample.samples, o), permutation_test(sample.samples, o), score(sample.samples, b)}) {
      EXPECT_EQ(r.status, ZNA_ERR_ARGUMENT);
      EXPECT_STREQ(r.error.argument, c.field);
      EXPECT_NE(std::string(r.error.message).find("selection"), std::string::npos)
          << r.error.message;
    }
  }
}

TEST(Selection, IsReadUpToItsSize) {
  const Sample sample(ZNA_CODOMINANT);
  zna_map_options o;
  zna_map_options_defaults(&o);
  // A selection that ends after `analysis`: its variable takes the default,
  // 0, which names no locus, whatever the memory behind it holds.
  zna_selection older;
  std::memset(&older, 0xff, sizeof older);
  older.size = offsetof(zna_selection, variable);
  older.analysis = ZNA_VARIABLE;
  older.variable = kLocus;
  o.selection = &older;
  zna_error e{};
  EXPECT_EQ(zna_check_samples(&sample.samples, &o, &e), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(e.argument, "variable");
  older.size = sizeof(size_t) - 1;
  EXPECT_EQ(zna_check_samples(&sample.samples, &o, &e), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(e.argument, "selection");
}

}  // namespace
