// The summaries and grid drivers against the plain reference, bit for bit, on
// random inputs that reach every path of the fast kernels: missing values,
// signed zeros, NaN and infinite entries in the data and in the operator,
// unused alleles, codes out of range or not whole, odd column counts, runs of
// loci long and short enough for each block size, and every dominant score.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/bits.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"

namespace {

using zonaris::test::Driver;
using zonaris::test::Kind;
using zonaris::test::made_nan;
using zonaris::test::Nans;
using zonaris::test::Result;
using zonaris::test::same_bits;
using zonaris::test::Scene;
using zonaris::test::SummaryInputs;
using zonaris::test::Surfaces;
using Inputs = zonaris::test::SpecialDraws;

// A summary through the reference and through the library, for same_pair.
struct Both {
  // Points to the two doubles of a summary, or is null when the reference gave no result; a caller
  // has to test it before reading.
  double* reference;
  double* library;
};

// Runs both implementations on the same const inputs and hands back their raw results unchecked,
// so a null from either side travels on to the caller.
Both summarise(Kind kind, const SummaryInputs& in) {
  const zonaris::test::Summary& s = zonaris::test::summary(kind);
  return {s.reference(in), s.library(in)};
}

// The result is built from the vectors' own data pointers, so keep the vectors as named locals
// that live through the summarise call. Quantitative and dominant callers leave n_alleles null and
// total 0; codominant callers pass both.
SummaryInputs summary_inputs(const std::vector<double>& data, int n_ind, int n_columns,
                             const std::vector<double>& slopes, const int* n_alleles = nullptr,
                             int total = 0) {
  return zonaris::test::summary_inputs(data.data(), n_ind, n_columns, slopes.data(), n_alleles,
                                       total);
}

::testing::AssertionResult same_pair(Both both, Nans nans = Nans::one) {
  const Result e(both.reference), a(both.library);
  if (!e || !a) {
    // Two absent results count as agreement, which lets random inputs that both sides reject pass.
    // A result on one side only is a failure that names the absent side.
    if (!e && !a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (e ? "library" : "reference") << " result absent";
  }
  // With mixed NaNs the payload or sign of a NaN may differ between the sides. Where both hold a
  // NaN, the reference's bits are copied over the library's before the bit comparison. A NaN on
  // one side only is left as it is and still fails.
  if (nans == Nans::mixed) {
    for (int i = 0; i < 2; ++i) {
      if (std::isnan(e.get()[i]) && std::isnan(a.get()[i])) a.get()[i] = e.get()[i];
    }
  }
  return same_bits(e.get(), a.get(), 2);
}

// Applies to each NaN mode, so a summary test that runs both modes draws 800 inputs.
constexpr int kRounds = 400;

TEST(FastSummaries, QuantitativeMatchesReference) {
  for (const Nans nans : {Nans::one, Nans::mixed}) {
    Inputs in(1, nans);
    for (int round = 0; round < kRounds; ++round) {
      // Both ranges start at 0, so inputs with no individuals or no variables are drawn too.
      const int n_ind = in.count(0, 40), n_var = in.count(0, 21);
      const double special = in.pick<double>({0.0, 0.03, 0.3});
      // Slopes are drawn before traits from the same source. Swapping the two would change the
      // data of this round and of the rounds after it.
      const auto s = in.slopes(n_ind, special), d = in.traits(n_ind, n_var, special);
      // ASSERT leaves the test at the first mismatch, so the sizes in the message belong to the
      // failing round and no later round or NaN mode runs.
      ASSERT_TRUE(
          same_pair(summarise(Kind::quantitative, summary_inputs(d, n_ind, n_var, s)), nans))
          << "round " << round << ", n_ind " << n_ind << ", n_var " << n_var;
    }
  }
}

TEST(FastSummaries, DominantMatchesReference) {
  for (const Nans nans : {Nans::one, Nans::mixed}) {
    Inputs in(2, nans);
    for (int round = 0; round < kRounds; ++round) {
      const int n_ind = in.count(0, 40), n_var = in.count(0, 13);
      const double special = in.pick<double>({0.0, 0.03, 0.3});
      const auto s = in.slopes(n_ind, special), d = in.scores(n_ind, n_var, special);
      ASSERT_TRUE(same_pair(summarise(Kind::dominant, summary_inputs(d, n_ind, n_var, s)), nans))
          << "round " << round << ", n_ind " << n_ind << ", n_var " << n_var;
    }
  }
}

TEST(FastSummaries, CodominantMatchesReference) {
  for (const Nans nans : {Nans::one, Nans::mixed}) {
    Inputs in(3, nans);
    for (int round = 0; round < kRounds; ++round) {
      // Two columns make a locus, and odd counts are wanted: 41 columns give 20 loci and one
      // column left over.
      const int n_ind = in.count(0, 40), n_col = in.count(0, 41);
      const double special = in.pick<double>({0.0, 0.03, 0.3});
      // One more count than there are loci: it must never be read.
      const auto n_alleles = in.alleles(n_col / 2 + 1);
      int total = 0;
      // Sums only the loci in use and leaves out the extra count. With n_col 5, three counts are
      // drawn and two are added.
      for (int l = 0; l < n_col / 2; ++l) total += n_alleles[static_cast<std::size_t>(l)];
      if (in.chance(0.1)) total = in.count(0, 3);  // the divisor is taken as given
      const auto s = in.slopes(n_ind, special);
      const auto d = in.genotypes(n_ind, n_col, n_alleles, special);
      ASSERT_TRUE(same_pair(
          summarise(Kind::codominant, summary_inputs(d, n_ind, n_col, s, n_alleles.data(), total)),
          nans))
          << "round " << round << ", n_ind " << n_ind << ", n_col " << n_col;
    }
  }
}

TEST(FastSummaries, CodominantNegativeAlleleCountFailsLikeReference) {
  // Six columns make three loci, and the negative count sits at the middle one, so a valid locus
  // comes before it and another after it. The total passed, 3, is 2 - 1 + 2.
  int n_ind = 2, n_col = 6;
  const std::vector<int> n_alleles{2, -1, 2};
  const std::vector<double> d{1, 2, 1, 2, 3, 3, 3, 3, 4, 5, 4, 5};
  const std::vector<double> s{1, 0, 0, 1};
  const Both both =
      summarise(Kind::codominant, summary_inputs(d, n_ind, n_col, s, n_alleles.data(), 3));
  // Each pointer is checked against null directly, because same_pair would also accept two equal
  // results that are present.
  EXPECT_EQ(nullptr, both.reference);
  EXPECT_EQ(nullptr, both.library);
}

// Large enough that every block runs full many times over, with realistic
// rates of missing values.
TEST(FastSummaries, LargeInputsMatchReference) {
  Inputs in(4);
  // 517 individuals and 37 variables are odd, so blocks of 2, 4 or 8 leave a remainder: 517 is 64
  // * 8 + 5. The 59 columns hold 29 loci and one odd column.
  int n_ind = 517, n_var = 37, n_col = 2 * 29 + 1;
  const auto s = in.slopes(n_ind, 0.001);
  const auto q = in.traits(n_ind, n_var, 0.03);
  EXPECT_TRUE(same_pair(summarise(Kind::quantitative, summary_inputs(q, n_ind, n_var, s))));
  const auto b = in.scores(n_ind, n_var, 0.03);
  EXPECT_TRUE(same_pair(summarise(Kind::dominant, summary_inputs(b, n_ind, n_var, s))));
  // Exactly one count per locus here, so the sum below can run over the whole vector.
  const auto n_alleles = in.alleles(n_col / 2);
  int total = 0;
  for (int a : n_alleles) total += a;
  const auto g = in.genotypes(n_ind, n_col, n_alleles, 0.03);
  EXPECT_TRUE(same_pair(
      summarise(Kind::codominant, summary_inputs(g, n_ind, n_col, s, n_alleles.data(), total))));
}

// Grid drivers end to end: every output double, written or left alone.
constexpr int kGridRounds = 60;

// Output surfaces prefilled with a pattern, so that unwritten cells show.
Surfaces patterned(const Scene& g, int count) {
  Surfaces out(g.cells(), count);
  for (auto& surface : out.all) {
    // The value depends on the cell: cell 0 holds 1000 and cell 7 holds 1007. A value copied from
    // one untouched cell to another therefore shows as well.
    for (std::size_t c = 0; c < surface.size(); ++c) surface[c] = 1000.0 + static_cast<double>(c);
  }
  return out;
}

// The driver through the reference and the library, every surface compared.
void expect_same_surfaces(const Driver& d, const zonaris::test::Inputs& in, const Scene& g) {
  SCOPED_TRACE(d.name);
  // Both sets start from the same pattern, so a cell that neither side writes compares equal,
  // while one written by a single side differs unless it gets the pattern's own value.
  Surfaces expected = patterned(g, d.outputs), actual = patterned(g, d.outputs);
  d.reference(in, expected.outputs());
  d.library(in, actual.outputs());
  // EXPECT keeps the loop going, so one run reports each surface that differs.
  for (std::size_t o = 0; o < expected.all.size(); ++o)
    EXPECT_TRUE(same_bits(expected[o], actual[o]));
}

// Fills the map and the data columns only; number, allele and n_alleles are left to the caller.
// The scene and the data vector must outlive the returned inputs, which are built from their
// pointers.
zonaris::test::Inputs driver_inputs(const Scene& g, const std::vector<double>& data,
                                    int n_columns) {
  // The full name is needed because plain Inputs in this namespace is the alias for SpecialDraws.
  zonaris::test::Inputs in =
      zonaris::test::map_inputs(g.coords.data(), g.n_ind, g.grid_x.data(), g.n_x, g.grid_y.data(),
                                g.n_y, g.mask.data(), g.dist.data(), g.bandwidth);
  in.data = data.data();
  in.n_columns = n_columns;
  return in;
}

TEST(FastDrivers, SystemicDriversMatchReference) {
  Inputs in(5);
  for (int round = 0; round < kGridRounds; ++round) {
    const Scene g = zonaris::test::special_map(in, in.count(1, 30));
    const double special = in.pick<double>({0.0, 0.03});
    const int n_var = in.count(0, 10), n_col = in.count(0, 13);
    const auto traits = in.traits(g.n_ind, n_var, special);
    const auto scores = in.scores(g.n_ind, n_var, special);
    const auto n_alleles = in.alleles(n_col / 2 + 1);
    const auto genotypes = in.genotypes(g.n_ind, n_col, n_alleles, special);
    SCOPED_TRACE("round " + std::to_string(round));

    for (const Driver& d : zonaris::test::drivers()) {
      if (!d.systemic) continue;
      const bool codominant = d.kind == Kind::codominant;
      // The three choices are const vectors of one type, so the conditional yields a reference to
      // the chosen one. If one became a temporary, the data pointer would dangle after this
      // statement.
      auto args = driver_inputs(g,
                                codominant                 ? genotypes
                                : d.kind == Kind::dominant ? scores
                                                           : traits,
                                codominant ? n_col : n_var);
      args.n_alleles = n_alleles.data();
      expect_same_surfaces(d, args, g);
    }
  }
}

TEST(FastDrivers, SingleVariableDriversMatchReference) {
  using zonaris::test::driver;
  Inputs in(6);
  for (int round = 0; round < kGridRounds; ++round) {
    const Scene g = zonaris::test::special_map(in, in.count(1, 30));
    const double special = in.pick<double>({0.0, 0.03});
    // The column count is always even here, 2 * 3 = 6 for three loci, and there is at least one
    // variable.
    const int n_var = in.count(1, 4), n_col = 2 * in.count(1, 3);
    const auto traits = in.traits(g.n_ind, n_var, special);
    const auto scores = in.scores(g.n_ind, n_var, special);
    const auto n_alleles = in.alleles(n_col / 2);
    const auto genotypes = in.genotypes(g.n_ind, n_col, n_alleles, special);
    const int number = in.count(0, n_var);  // 0 selects no variable: every cell fails
    const int locus = in.count(0, n_col / 2);
    // Drawn without regard to n_alleles, so the allele asked for need not belong to the chosen
    // locus.
    const int allele = in.count(0, 12);
    SCOPED_TRACE("round " + std::to_string(round));

    auto quantit = driver_inputs(g, traits, n_var);
    quantit.number = number;
    expect_same_surfaces(driver("systemic_allelic_quantit"), quantit, g);

    // Both passes reuse the same locus and allele for the codominant drivers, while the dominant
    // number is drawn afresh in each pass.
    for (const bool distance : {false, true}) {
      auto codom = driver_inputs(g, genotypes, n_col);
      codom.number = locus;
      codom.allele = allele;
      expect_same_surfaces(
          driver(distance ? "systemic_allelic_codom_rg" : "systemic_allelic_codom"), codom, g);

      auto dom = driver_inputs(g, scores, n_var);
      dom.number = in.count(0, n_var);
      expect_same_surfaces(driver(distance ? "systemic_allelic_dom_rg" : "systemic_allelic_dom"),
                           dom, g);
    }
  }
}

}  // namespace
