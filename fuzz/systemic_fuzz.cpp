// Systemic summaries on arbitrary slope operators and data: codes out of
// range, NaN, infinite or huge, odd column counts, allele counts of zero or
// below, any total. The library must agree with the plain reference and read
// nothing it has no use for.
#include <cstdint>
#include <limits>

#include "support/checks.hpp"
#include "support/drivers.hpp"
#include "support/fuzz_input.hpp"
#include "support/scene.hpp"

namespace {

using namespace zonaris::fuzz;

// Draws data and a two-column slope array, runs a summary through the reference and then the
// library, and compares the two values each returns. Between the two calls, elements the library
// has no use for are poisoned, so reading them is reported. Poison is lifted before the inputs are
// compared with their snapshots.
void fill_slopes(Input& in, Doubles& slopes) {
  for (std::size_t e = 0; e < slopes.size(); ++e) slopes[e] = in.value();
}

void expect_same_pair(const Result& expected, const Result& actual, const char* what) {
  // One null and one non-null result is a failure; once they agree, testing expected alone is
  // enough before reading both.
  expect((expected == nullptr) == (actual == nullptr), what);
  if (expected) expect_same(expected.get(), actual.get(), 2, what);
}

void check_single_columns(Input& in, bool dominant) {
  const int n_ind = in.count(0, 40);
  const int n_var = in.count(0, 12);
  // Empty, and so passed as a null pointer, when either count is zero or negative.
  Doubles data(elements(n_ind, n_var));
  for (std::size_t e = 0; e < data.size(); ++e) data[e] = dominant ? in.score() : in.observation();
  Doubles slopes(elements(n_ind, 2));
  fill_slopes(in, slopes);
  const auto data_before = data.snapshot();
  const auto slopes_before = slopes.snapshot();

  const zonaris::test::Summary& summary = zonaris::test::summary(
      dominant ? zonaris::test::Kind::dominant : zonaris::test::Kind::quantitative);
  const auto args = zonaris::test::summary_inputs(data.data(), n_ind, n_var, slopes.data());
  // Runs before any poisoning, so the reference may read whatever it likes.
  const Result expected(summary.reference(args));
  // With no variable there is nothing to apply the operator to.
  if (n_var <= 0) slopes.forbid_all();
  const Result actual(summary.library(args));
  slopes.allow_all();
  data.expect_unchanged(data_before, "summary: data written");
  slopes.expect_unchanged(slopes_before, "summary: slopes written");
  // Stricter than the pair check below, which would accept two nulls: negative counts must give an
  // array here too.
  expect(actual != nullptr, "summary: NULL without an allocation failure");
  expect_same_pair(expected, actual,
                   dominant ? "systemic_aflp differs from the reference"
                            : "systemic_quantit differs from the reference");
}

void check_codominant(Input& in) {
  const int n_ind = in.count(0, 30);
  const int n_col = in.count(0, 13);
  // Two columns make a locus, so 5 columns give 2 loci and a spare column, while 1 column or a
  // negative count gives none.
  const int n_loci = n_col >= 2 ? n_col / 2 : 0;
  Ints n_alleles(static_cast<std::size_t>(n_loci));
  // Wider than int because a single count may be INT_MIN, and two of those already sum to
  // -4294967296.
  long long total = 0;
  for (int l = 0; l < n_loci; ++l) {
    n_alleles[static_cast<std::size_t>(l)] = in.chance(90) ? in.in_range(-1, 8) : in.count(0, 0);
    total += n_alleles[static_cast<std::size_t>(l)];
  }
  int n_alleles_total;
  // The total is drawn apart from the counts in half of the cases, so it may contradict them.
  switch (in.pick(4)) {
    case 0: n_alleles_total = in.any_int(); break;
    case 1: n_alleles_total = in.in_range(-2, 2); break;
    default:
      // Only the lower bound needs a test: at most 6 loci of 8 alleles add up to 48.
      n_alleles_total = total < std::numeric_limits<int>::min() ? 0 : static_cast<int>(total);
      break;
  }

  const std::size_t n = elements(n_ind);
  Doubles data(elements(n_ind, n_col));
  // Takes n, not n_ind, because a negative count converted to an unsigned size would become huge.
  fill_genotypes(in, data, n, n_alleles);
  Doubles slopes(elements(n_ind, 2));
  fill_slopes(in, slopes);
  const auto data_before = data.snapshot();
  const auto slopes_before = slopes.snapshot();
  const auto alleles_before = n_alleles.snapshot();

  const zonaris::test::Summary& summary = zonaris::test::summary(zonaris::test::Kind::codominant);
  const auto args = zonaris::test::summary_inputs(data.data(), n_ind, n_col, slopes.data(),
                                                  n_alleles.data(), n_alleles_total);
  const Result expected(summary.reference(args));
  // An odd last column is no locus; with no locus nothing at all is read.
  data.forbid(2 * n * static_cast<std::size_t>(n_loci), data.size());
  if (n_loci == 0) slopes.forbid_all();
  const Result actual(summary.library(args));
  data.allow_all();
  slopes.allow_all();
  data.expect_unchanged(data_before, "systemic_codo: data written");
  slopes.expect_unchanged(slopes_before, "systemic_codo: slopes written");
  n_alleles.expect_unchanged(alleles_before, "systemic_codo: n_alleles written");
  // Two nulls pass here, unlike in the single-column check.
  expect_same_pair(expected, actual, "systemic_codo differs from the reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // Draws consume the input in sequence, so adding or reordering one changes what a saved input
  // exercises.
  Input in(bytes, size);
  switch (in.pick(3)) {
    case 0: check_single_columns(in, false); break;
    case 1: check_single_columns(in, true); break;
    default: check_codominant(in); break;
  }
  return 0;
}
