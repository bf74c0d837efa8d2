// Systemic summaries of quantitative traits, dominant and codominant markers.
#include <cmath>
#include <limits>
#include <vector>

#include "support/bits.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::Result;
using zonaris::test::same_bits;

const double kHalfTurn = 3.1415926;
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Individual 0 moves only the x slope, individual 1 only the y slope.
const std::vector<double> kUnitSlopes{1, 0, 0, 1};

Result quantit(const std::vector<double>& data, int n_ind, int n_var,
               const std::vector<double>& slopes = kUnitSlopes) {
  return Result(systemic_quantit(data.data(), &n_ind, &n_var, slopes.data()));
}

Result aflp(const std::vector<double>& data, int n_ind, int n_var,
            const std::vector<double>& slopes = kUnitSlopes) {
  return Result(systemic_aflp(data.data(), &n_ind, &n_var, slopes.data()));
}

Result codo(const std::vector<double>& data, int n_ind, int n_col,
            const std::vector<int>& n_alleles, int total,
            const std::vector<double>& slopes = kUnitSlopes) {
  return Result(systemic_codo(data.data(), &n_ind, &n_col, total, n_alleles.data(), slopes.data()));
}

struct PairCase {
  const char* name;
  Result pair;
  std::vector<double> expected;
};

TEST(Summaries, WorkedExamples) {
  std::vector<PairCase> cases;
  cases.push_back(
      {"quantit: traits along x and along y", quantit({1, 0, 0, 1}, 2, 2), {2.0, kHalfTurn / 4}});
  cases.push_back({"quantit: -1.0 is missing", quantit({1, -1.0}, 2, 1), {1.0, 0.0}});
  cases.push_back({"quantit: all missing", quantit({-1.0, -1.0}, 2, 1), {0.0, -kHalfTurn / 2}});
  cases.push_back({"quantit: no individuals", quantit({}, 0, 1), {0.0, -kHalfTurn / 2}});
  cases.push_back({"quantit: no traits", quantit({}, 2, 0), {0.0, kNan}});
  cases.push_back({"quantit: negative trait count", quantit({}, 2, -1), {0.0, -0.0}});
  cases.push_back(
      {"aflp: absent along x, present along y", aflp({0.0, 1.0}, 2, 1), {2.0, kHalfTurn / 4}});
  cases.push_back(
      {"aflp: other scores count as neither", aflp({2.0, -1.0}, 2, 1), {0.0, -kHalfTurn / 2}});
  cases.push_back({"aflp: no loci", aflp({}, 2, 0), {0.0, kNan}});
  cases.push_back(
      {"codo: two homozygotes", codo({1, 2, 1, 2}, 2, 2, {2}, 2), {4.0, kHalfTurn / 4}});
  cases.push_back({"codo: heterozygote and missing", codo({1, 0, 2, 0}, 2, 2, {2}, 2), {2.0, 0.0}});
  cases.push_back({"codo: an allele nobody carries",
                   codo({1, 2, 1, 2}, 2, 2, {3}, 3),
                   {4.0, (kHalfTurn - kHalfTurn) / 6}});
  cases.push_back({"codo: no locus", codo({7}, 1, 1, {}, 2, {1, 1}), {0.0, 0.0}});
  cases.push_back({"codo: no locus and no alleles", codo({}, 2, 0, {}, 0), {0.0, kNan}});
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.pair);
    if (std::isnan(c.expected[1])) {
      EXPECT_TRUE(same_bits(c.expected[0], c.pair.get()[0]));
      EXPECT_TRUE(std::isnan(c.pair.get()[1]));
    } else {
      EXPECT_TRUE(same_bits(c.expected, c.pair.get()));
    }
  }
}

TEST(Summaries, QuantitativeMissingValueIsExactlyMinusOne) {
  // -1.5, -2.0 and the double next to -1.0 are observations.
  const double near = std::nextafter(-1.0, 0.0);
  for (const double v : {-1.5, -2.0, near}) {
    SCOPED_TRACE(v);
    const Result pair = quantit({v, 0.0}, 2, 1);
    EXPECT_TRUE(same_bits(std::fabs(v), pair.get()[0]));
  }
  const Result nan = quantit({kNan, 0.0}, 2, 1);
  EXPECT_TRUE(std::isnan(nan.get()[0]));
  EXPECT_TRUE(std::isnan(nan.get()[1]));
}

TEST(Summaries, DominantNanScoreIsIgnored) {
  const Result with_nan = aflp({0.0, kNan, 1.0}, 3, 1, {1, 0, 5, 5, 0, 1});
  const Result without = aflp({0.0, 7.0, 1.0}, 3, 1, {1, 0, 5, 5, 0, 1});
  EXPECT_TRUE(same_bits(without.get(), with_nan.get(), 2));
}

TEST(Summaries, DominantAddsTheLocusTermsBeforeTheRunningSum) {
  // (m0 + m1) + sum differs from (sum + m0) + m1 in the last bit here.
  const Result pair = aflp({0.0, 1.0, 0.0, 1.0, 0.0, 1.0}, 2, 3, {0.1, 0.0, 1e-16, 0.0});
  ASSERT_TRUE(pair);
  const double m0 = 0.1, m1 = 1e-16;
  double expected = 0.0;
  for (int locus = 0; locus < 3; ++locus) expected = (m0 + m1) + expected;
  EXPECT_TRUE(same_bits(expected, pair.get()[0]));
}

TEST(Summaries, CodominantCodesRunOnFromLocusToLocus) {
  // Loci of 2 and 3 alleles use codes 1-2 and 3-5; code 3 is slot 0 of locus 1.
  // Individual 0 carries 1/2 and 3/3, individual 1 is missing at locus 0 and
  // carries 5/0 at locus 1.
  const std::vector<double> data{1, 0, 2, 0, 3, 5, 3, 0};
  const Result pair = codo(data, 2, 4, {2, 3}, 5);
  ASSERT_TRUE(pair);
  // Slot vectors: locus 0: (1, 0), (1, 0); locus 1: (2, 0), (0, 0), (0, 1).
  const double sum = ((((0.0 + 0.0) + 0.0) + 0.0) - kHalfTurn) + kHalfTurn;
  EXPECT_TRUE(same_bits({1.0 + 1.0 + 2.0 + 0.0 + 1.0, sum / 10}, pair.get()));
}

TEST(Summaries, CodominantOddColumnIsNeverRead) {
  // Column 4 holds codes that would count if it were read as a locus.
  const std::vector<double> data{1, 2, 2, 1, 3, 4, 4, 3, 1, 1};
  const Result five = codo(data, 2, 5, {2, 2, 9}, 4);
  const Result four = codo(data, 2, 4, {2, 2}, 4);
  ASSERT_TRUE(five && four);
  EXPECT_TRUE(same_bits(four.get(), five.get(), 2));
}

TEST(Summaries, CodominantCodesWithoutASlotAreIgnored) {
  // Loci of few and of many alleles, alone and in blocks, take different
  // paths. In each configuration one individual's code at the last locus is
  // replaced by a code with no slot there; the pair must not change.
  const double inf = std::numeric_limits<double>::infinity();
  for (const int alleles : {2, 5}) {
    for (const int loci : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << loci << " loci of " << alleles << " alleles");
      const int n_ind = 3, n_col = 2 * loci;
      const double first = 1.0 + (loci - 1) * alleles;  // of the last locus
      const std::vector<int> n_alleles(static_cast<std::size_t>(loci), alleles);
      std::vector<double> data;
      for (int l = 0; l < loci; ++l) {
        const double base = 1.0 + l * alleles;
        for (const double code : {base, base + 1, 0.0, base + alleles - 1, base, base + 1}) {
          data.push_back(code);
        }
      }
      const std::size_t slot_of_change = data.size() - 4;  // individual 2, first column
      const std::vector<double> slopes{1.0, 0.5, -2.0, 0.25, 0.75, -1.0};
      const int total = loci * alleles;
      const Result clean = codo(data, n_ind, n_col, n_alleles, total, slopes);
      ASSERT_TRUE(clean);
      // The clean data holds 0.0 (missing) at the changed entry.
      const std::vector<double> foreign{first - 1.0, first + alleles, -3.0, first + 0.5,
                                        first - 0.5, kNan, inf, -inf, 1e300, -1e300,
                                        // Whole offsets beyond 32 bits, which would wrap into a
                                        // valid slot if the difference were narrowed first.
                                        first + 2147483648.0, first + 4294967296.0,
                                        first + 4294967297.0, first - 4294967296.0};
      for (const double code : foreign) {
        SCOPED_TRACE(code);
        std::vector<double> changed = data;
        changed[slot_of_change] = code;
        const Result pair = codo(changed, n_ind, n_col, n_alleles, total, slopes);
        ASSERT_TRUE(pair);
        EXPECT_TRUE(same_bits(clean.get(), pair.get(), 2));
      }
    }
  }
}

TEST(Summaries, CodominantHomozygoteCountsTwiceAndMissingOnce) {
  // One missing code and one code 2: the operator column is added once, to
  // allele 2 only.
  const Result one = codo({0, 2}, 1, 2, {2}, 2, {3, 4});
  ASSERT_TRUE(one);
  EXPECT_TRUE(same_bits({5.0, (-kHalfTurn + direction(3, 4)) / 4}, one.get()));
  const Result two = codo({2, 2}, 1, 2, {2}, 2, {3, 4});
  EXPECT_TRUE(same_bits({10.0, (-kHalfTurn + direction(6, 8)) / 4}, two.get()));
}

TEST(Summaries, CodominantNegativeAlleleCountFails) {
  EXPECT_FALSE(codo({1, 1}, 1, 2, {-1}, 1, {1, 0}));
  EXPECT_FALSE(codo({1, 1, 1, 1}, 1, 4, {2, -3}, 1, {1, 0}));
}

TEST(Summaries, NegativeIndividualCountFormsNoOffsetFromData) {
  // A host's empty arrays may arrive as null; with n_ind < 0 nothing may be
  // read and no pointer may be offset from them.
  int n_ind = -1, n_var = 2, n_col = 4;
  const std::vector<int> n_alleles{2, 1};
  const Result q(systemic_quantit(nullptr, &n_ind, &n_var, nullptr));
  const Result a(systemic_aflp(nullptr, &n_ind, &n_var, nullptr));
  const Result c(systemic_codo(nullptr, &n_ind, &n_col, 3, n_alleles.data(), nullptr));
  ASSERT_TRUE(q && a && c);
  EXPECT_TRUE(same_bits({0.0, 2 * -kHalfTurn / 4}, q.get()));
  EXPECT_TRUE(same_bits({0.0, 4 * -kHalfTurn / 8}, a.get()));
  EXPECT_TRUE(same_bits({0.0, ((-kHalfTurn - kHalfTurn) - kHalfTurn) / 6}, c.get()));
}

TEST(Summaries, NanInTheOperatorReachesThePair) {
  const std::vector<double> slopes{kNan, 0, 0, 1};
  const Result q = quantit({1, 1}, 2, 1, slopes);
  EXPECT_TRUE(std::isnan(q.get()[0]) && std::isnan(q.get()[1]));
  const Result c = codo({1, 1}, 1, 2, {2}, 2, {kNan, 0});
  EXPECT_TRUE(std::isnan(c.get()[0]) && std::isnan(c.get()[1]));
}

}  // namespace
