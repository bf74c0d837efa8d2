// Matrix products and Gauss-Jordan inversion.
#include <cmath>
#include <limits>
#include <vector>

#include "support/bits.hpp"
#include "zonaris.h"

namespace {

using zonaris::test::Result;
using zonaris::test::same_bits;

// The vectors hold matrices column by column, so element (r, c) of a is a[r + rows_a * c]. Nothing
// here checks a vector's length against its sizes, so each test must pass sizes that match or that
// stop any read. Result owns the returned array, and tests false when the call gave null.
Result multiply(const std::vector<double>& a, int rows_a, int cols_a, const std::vector<double>& b,
                int rows_b, int cols_b) {
  return Result(produit(a.data(), &rows_a, &cols_a, b.data(), &rows_b, &cols_b));
}

// The result has two rows whatever rows_a is: 2 x cols_b, stored with a column stride of 2.
Result multiply_restricted(const std::vector<double>& a, int rows_a, int cols_a,
                           const std::vector<double>& b, int rows_b, int cols_b) {
  return Result(produit_restr(a.data(), &rows_a, &cols_a, b.data(), &rows_b, &cols_b));
}

// The matrix is taken by value because inverse gets a writable pointer; the caller's vector stays
// as it was, so it can still be multiplied with the inverse afterwards.
Result invert(std::vector<double> a, int rows, int cols) {
  return Result(inverse(a.data(), &rows, &cols));
}

TEST(Produit, WorkedExamples) {
  // [1 2; 3 4] squared is [7 10; 15 22].
  const std::vector<double> a{1, 3, 2, 4};
  const Result p = multiply(a, 2, 2, a, 2, 2);
  ASSERT_TRUE(p);
  EXPECT_TRUE(same_bits({7, 15, 10, 22}, p.get()));

  // x^T diag(w) of x = [1 3 5; 2 4 6], w = (10, 100).
  const std::vector<double> x{1, 2, 3, 4, 5, 6};
  const std::vector<double> w{10, 100};
  int rows = 2, cols = 3;
  const Result t(produit_diag_transp(x.data(), &rows, &cols, w.data()));
  ASSERT_TRUE(t);
  // The result is 3 x 2, cols by rows of x. Its first column is row 0 of x times 10, (1, 3, 5)
  // giving 10, 30, 50; its second is row 1 times 100.
  EXPECT_TRUE(same_bits({10, 30, 50, 200, 400, 600}, t.get()));
}

TEST(Produit, MismatchedOrEmptyInnerSizesGiveZeros) {
  const std::vector<double> a(6, 2.0), b(6, 3.0);
  // The inner sizes are 3 and 2. The answer is still an array of rows_a x cols_b = 6 elements, not
  // null.
  const Result mismatched = multiply(a, 2, 3, b, 2, 3);
  ASSERT_TRUE(mismatched);
  EXPECT_TRUE(same_bits(std::vector<double>(6, 0.0), mismatched.get()));

  const Result restricted = multiply_restricted(a, 3, 2, b, 3, 2);
  ASSERT_TRUE(restricted);
  EXPECT_TRUE(same_bits(std::vector<double>(4, 0.0), restricted.get()));

  const Result empty_inner = multiply(a, 2, 0, b, 0, 3);
  ASSERT_TRUE(empty_inner);
  EXPECT_TRUE(same_bits(std::vector<double>(6, 0.0), empty_inner.get()));
  // With three rows in a, the row count is sufficient, so the zeros come from the empty inner size
  // alone.
  const Result empty_restricted = multiply_restricted(a, 3, 0, b, 0, 3);
  ASSERT_TRUE(empty_restricted);
  EXPECT_TRUE(same_bits(std::vector<double>(6, 0.0), empty_restricted.get()));
}

TEST(Produit, RestrictedIsRowsOneAndTwoOfTheFullProduct) {
  const std::vector<double> a{0.1, -2.5, 3.75, 1e-3, 7.0, -0.3, 1.0 / 3.0, 2.0, 9.5};
  std::vector<double> b(3 * 5);
  // Sines fill b with values whose products and sums round, so the bit comparison below would
  // notice a different order of summation.
  for (std::size_t e = 0; e < b.size(); ++e) b[e] = std::sin(static_cast<double>(e) + 0.5) * 3.0;
  const Result full = multiply(a, 3, 3, b, 3, 5);
  const Result rows = multiply_restricted(a, 3, 3, b, 3, 5);
  ASSERT_TRUE(full && rows);
  for (int j = 0; j < 5; ++j) {
    // The strides differ, 3 in the full product and 2 in the restricted one. For j = 2, elements 7
    // and 8 of full must equal elements 4 and 5 of rows.
    EXPECT_TRUE(same_bits(full.get()[1 + 3 * j], rows.get()[0 + 2 * j]));
    EXPECT_TRUE(same_bits(full.get()[2 + 3 * j], rows.get()[1 + 2 * j]));
  }
}

TEST(Produit, RestrictedWithFewerThanThreeRowsGivesZeros) {
  // Only two rows of a exist, so row 2 cannot be read.
  const std::vector<double> a{1, 2, 3, 4};
  const std::vector<double> b{1, 1, 1, 1};
  // The inner sizes agree, and the full product would hold 4 and 6 in each column, so zeros can
  // only come from the missing third row.
  const Result r = multiply_restricted(a, 2, 2, b, 2, 2);
  ASSERT_TRUE(r);
  EXPECT_TRUE(same_bits(std::vector<double>(4, 0.0), r.get()));
}

TEST(Produit, SumsStartFromPositiveZero) {
  const std::vector<double> a{-0.0, -0.0};
  const std::vector<double> b{1.0, 1.0};
  const Result p = multiply(a, 1, 2, b, 2, 1);
  ASSERT_TRUE(p);
  // Both products are -0.0, and their sum alone would be -0.0; adding them to a start of +0.0
  // gives +0.0. An ordinary == could not tell the two apart.
  EXPECT_TRUE(same_bits(0.0, p.get()[0]));
}

// Under fused multiply-add the second term would keep the -2^-60 that rounding
// the product to double drops, so this shows whether the build contracts.
TEST(Produit, ProductsAreRoundedBeforeTheyAreAdded) {
  // The second product is (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60, which rounds to 1.0 in double, so
  // adding it to -1.0 leaves exactly 0.
  const double e = std::ldexp(1.0, -30);
  const std::vector<double> a{-1.0, 1.0 + e};
  const std::vector<double> b{1.0, 1.0 - e};
  const Result p = multiply(a, 1, 2, b, 2, 1);
  ASSERT_TRUE(p);
  EXPECT_TRUE(same_bits(0.0, p.get()[0]));
  // Confirms that the inputs can tell the two ways of computing apart: a true fused operation does
  // not give 0 here.
  EXPECT_NE(std::fma(a[1], b[1], -1.0), 0.0);
}

TEST(Produit, NegativeSizesGiveNullAndZeroCountsAFreeableArray) {
  const std::vector<double> a(4, 1.0);
  EXPECT_FALSE(multiply(a, -1, 2, a, 2, 2));
  EXPECT_FALSE(multiply(a, 2, -2, a, -2, 2));  // a negative size, even when the two agree
  EXPECT_FALSE(multiply_restricted(a, 3, 1, a, 1, -1));
  int rows = -1, cols = 3;
  EXPECT_EQ(produit_diag_transp(a.data(), &rows, &cols, a.data()), nullptr);
  // Sizes whose element count exceeds what memory can hold.
  int big = std::numeric_limits<int>::max();
  // The inner size is 0, so no element of a or b is needed; only the big x big result is
  // impossible to allocate.
  EXPECT_FALSE(multiply(a, big, 0, a, 0, big));

  const Result empty = multiply(a, 0, 2, a, 2, 0);
  EXPECT_TRUE(empty);  // released by Result's free
  rows = 0;
  const Result empty_transposed(produit_diag_transp(a.data(), &rows, &cols, a.data()));
  EXPECT_TRUE(empty_transposed);
}

TEST(Produit, EqualInputsGiveEqualValuesInDistinctArrays) {
  const std::vector<double> a{1.5, -2.0, 0.25, 8.0};
  const Result first = multiply(a, 2, 2, a, 2, 2);
  const Result second = multiply(a, 2, 2, a, 2, 2);
  ASSERT_TRUE(first && second);
  // Both results are still alive here, so equal addresses would mean a shared buffer, which the
  // two Results would then free twice.
  EXPECT_NE(first.get(), second.get());
  EXPECT_TRUE(same_bits(first.get(), second.get(), 4));
}

// Both a and expected hold n x n values, column by column.
struct InverseCase {
  const char* name;
  int n;
  std::vector<double> a;
  std::vector<double> expected;
};

TEST(Inverse, WorkedExamples) {
  // A singular matrix yields the identity, not null, so a caller cannot tell it from the inverse
  // of the identity by the result alone. In "zero last pivot" the second pivot becomes 4 - 2 * 2 =
  // 0 only after the first elimination step.
  const std::vector<InverseCase> cases{
      {"zero diagonal exchanges rows", 2, {0, 1, 1, 0}, {0, 1, 1, 0}},
      {"zero first pivot, 3x3",
       3,
       {0, 1, 2, 1, 0, 1, 2, 1, 0},
       {-0.25, 0.5, 0.25, 0.5, -1.0, 0.5, 0.25, 0.5, -0.25}},
      {"diagonal", 3, {2, 0, 0, 0, 4, 0, 0, 0, 8}, {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}},
      {"all zero is singular", 3, std::vector<double>(9, 0.0), {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"zero first column is singular",
       3,
       {0, 0, 0, 1, 2, 3, 4, 5, 7},
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"zero last pivot is singular", 2, {1, 2, 2, 4}, {1, 0, 0, 1}},
      {"1x1", 1, {4.0}, {0.25}},
      {"1x1 zero", 1, {0.0}, {1.0}},
      {"1x1 negative zero", 1, {-0.0}, {1.0}},
  };
  for (const InverseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result z = invert(c.a, c.n, c.n);
    ASSERT_TRUE(z);
    EXPECT_TRUE(same_bits(c.expected, z.get()));
  }
}

TEST(Inverse, TinyPivotIsKeptWithoutSearchingForALargerOne) {
  // A pivot search would take row 1 first and find a well-conditioned
  // inverse; keeping the 1e-300 pivot overflows the multipliers into
  // infinities and NaNs.
  std::vector<double> a{1e-300, 1e10, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  // The element below the pivot is 1e10, and 1e10 / 1e-300 = 1e310 lies beyond the largest double,
  // about 1.8e308.
  const Result z = invert(a, 3, 3);
  ASSERT_TRUE(z);
  bool any_non_finite = false;
  for (int e = 0; e < 9; ++e) any_non_finite = any_non_finite || !std::isfinite(z.get()[e]);
  EXPECT_TRUE(any_non_finite);
}

TEST(Inverse, NonSquareGivesNullAndLeavesTheMatrix) {
  std::vector<double> a{1, 2, 3, 4, 5, 6};
  const std::vector<double> before = a;
  int rows = 3, cols = 2;
  // Calls inverse directly, since invert works on a copy and would hide any change to a.
  EXPECT_EQ(inverse(a.data(), &rows, &cols), nullptr);
  EXPECT_TRUE(same_bits(before, a));
}

TEST(Inverse, EmptyOrNegativeSizeTouchesNothing) {
  // A null matrix would crash on any access.
  int zero = 0, negative = -2;
  // Size 0 gives a non-null array that Result must free, while a negative size gives null.
  const Result empty(inverse(nullptr, &zero, &zero));
  EXPECT_TRUE(empty);
  EXPECT_EQ(inverse(nullptr, &negative, &negative), nullptr);
}

TEST(Inverse, NanPivotSpreadsAndLastPivotIsUsedAsIs) {
  // NaN does not compare equal to zero, so a NaN pivot is not treated as singular: the result is
  // NaN throughout rather than the identity.
  const Result z = invert({std::nan(""), 1, 1, 2}, 2, 2);
  ASSERT_TRUE(z);
  for (int e = 0; e < 4; ++e) EXPECT_TRUE(std::isnan(z.get()[e])) << e;

  const Result last_nan = invert({std::nan("")}, 1, 1);
  ASSERT_TRUE(last_nan);
  EXPECT_TRUE(std::isnan(last_nan.get()[0]));
}

TEST(Inverse, GeneralMatrixTimesItsInverseIsNearTheIdentity) {
  const std::vector<double> a{4, -2, 1, 3, 6, -4, 2, 1, 8};
  const Result z = invert(a, 3, 3);
  ASSERT_TRUE(z);
  const std::vector<double> inv(z.get(), z.get() + 9);
  const Result p = multiply(a, 3, 3, inv, 3, 3);
  for (int r = 0; r < 3; ++r) {
    // The entries are rounded, so this check allows 1e-15, a few times the spacing of doubles near
    // 1, instead of comparing bits.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.get()[r + 3 * c], r == c ? 1.0 : 0.0, 1e-15);
  }
}

}  // namespace
