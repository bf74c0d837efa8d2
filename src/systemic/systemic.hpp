// Systemic summaries: at one grid point, the sum of the gradient magnitudes of
// all variables and the mean of their halved direction values, given the
// point's 2 x n_ind slope operator (x weight of individual k at 2k, y weight at
// 2k + 1). Each returns a new pair of doubles, or nullptr when an allocation
// fails.
#ifndef ZONARIS_SRC_SYSTEMIC_SYSTEMIC_HPP
#define ZONARIS_SRC_SYSTEMIC_SYSTEMIC_HPP

#include "arrays.hpp"
#include "regression/regression.hpp"

namespace zonaris::systemic {

// A variable's terms of the pair: its magnitude and its direction.
inline void add_variable(double* pair, double sx, double sy) noexcept {
  pair[0] += regression::magnitude(sx, sy);
  pair[1] += regression::direction(sx, sy);
}

// A dominant locus's terms, band absent (x0, y0) and band present (x1, y1):
// the two are added to each other before the running sums.
inline void add_band_locus(double* pair, double x0, double y0, double x1, double y1) noexcept {
  const double m0 = regression::magnitude(x0, y0);
  const double m1 = regression::magnitude(x1, y1);
  pair[0] = (m0 + m1) + pair[0];
  const double d0 = regression::direction(x0, y0);
  const double d1 = regression::direction(x1, y1);
  pair[1] = (d1 + d0) + pair[1];
}

// Quantitative traits, n_ind x n_var; exactly -1.0 is missing.
double* quantitative(const double* data, int n_ind, int n_var, const double* slopes) noexcept;

// Dominant markers, n_ind x n_var; the scores 0.0 and 1.0 are two variables.
double* dominant(const double* data, int n_ind, int n_var, const double* slopes) noexcept;

// Codominant genotypes, n_ind x n_col, two columns per locus; 0.0 is missing.
double* codominant(const double* data, int n_ind, int n_col, int n_alleles_total,
                   const int* n_alleles, const double* slopes) noexcept;

// The per-variable sums behind the summaries, for the analysis library's
// fits: `pairs` holds two operator rows side by side (row 0's weight of
// individual k at 2k, row 1's at 2k + 1), the layout of a slope operator. Each
// variable's two sums are formed exactly as a summary forms its slope vector
// from a slope operator; `out` receives them as two doubles per variable.

// Traits first .. first + count - 1 (0-based); a missing value adds nothing.
void trait_sums(const double* data, int n_ind, int first, int count, const double* pairs,
                double* out) noexcept;

// Band-present indicators (score exactly 1.0) of loci first .. first + count - 1.
void band_present_sums(const double* data, int n_ind, int first, int count, const double* pairs,
                       double* out) noexcept;

// Allele counts of loci first .. first + count - 1, slot by slot; first_code is
// the code of slot 0 of locus `first`. Returns false when its scratch cannot
// be allocated.
bool allele_sums(const double* data, int n_ind, const int* n_alleles, int first, int count,
                 Index first_code, const double* pairs, double* out) noexcept;

}  // namespace zonaris::systemic

#endif
