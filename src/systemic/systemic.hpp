// Systemic summaries: at one grid point, the sum of the gradient magnitudes of
// all variables and the mean of their halved direction values, given the
// point's 2 x n_ind slope operator (x weight of individual k at 2k, y weight at
// 2k + 1). Each returns a new pair of doubles, or nullptr when an allocation
// fails.
#ifndef ZONARIS_SRC_SYSTEMIC_SYSTEMIC_HPP
#define ZONARIS_SRC_SYSTEMIC_SYSTEMIC_HPP

namespace zonaris::systemic {

// Quantitative traits, n_ind x n_var; exactly -1.0 is missing.
double* quantitative(const double* data, int n_ind, int n_var, const double* slopes) noexcept;

// Dominant markers, n_ind x n_var; the scores 0.0 and 1.0 are two variables.
double* dominant(const double* data, int n_ind, int n_var, const double* slopes) noexcept;

// Codominant genotypes, n_ind x n_col, two columns per locus; 0.0 is missing.
double* codominant(const double* data, int n_ind, int n_col, int n_alleles_total,
                   const int* n_alleles, const double* slopes) noexcept;

}  // namespace zonaris::systemic

#endif
