// A plain reference for the summaries and grid drivers: each is a straight
// transcription of the algorithm in its written order, built only from the
// exported building blocks (calc_X, calc_W, produit, inverse, ...). It is the
// oracle that the library's drivers and any faster summary must match bit for
// bit, and the baseline the benchmarks report ratios against.
//
// Failure rule: a stage fails only when its result is absent.
#ifndef ZONARIS_TESTS_REFERENCE_HPP
#define ZONARIS_TESTS_REFERENCE_HPP

namespace zonaris::reference {

// Summaries: new pair from malloc, or nullptr.
double* systemic_quantit(const double* data, int n_ind, int n_var, const double* slopes);
double* systemic_aflp(const double* data, int n_ind, int n_var, const double* slopes);
double* systemic_codo(const double* data, int n_ind, int n_col, int n_alleles_total,
                      const int* n_alleles, const double* slopes);

// The slope chain from X and W: returns 0 and the operator in *slopes (to be
// freed), or the failed stage 1..5 with *slopes null. Frees what it made.
int slope_chain(const double* x, const double* w, int n_ind, double** slopes);

// Systemic drivers (same parameter meaning as the exported ones, by value).
void wombling_quantit(const double* data, const double* coords, int n_ind, int n_var,
                      const double* grid_x, int n_x, const double* grid_y, int n_y,
                      const double* mask, double bandwidth, double* magnitude, double* angle);
void wombling_aflp(const double* data, const double* coords, int n_ind, int n_var,
                   const double* grid_x, int n_x, const double* grid_y, int n_y, const double* mask,
                   double bandwidth, double* magnitude, double* angle);
void wombling_codo(const double* data, const double* coords, int n_ind, int n_col,
                   const int* n_alleles, const double* grid_x, int n_x, const double* grid_y,
                   int n_y, const double* mask, double bandwidth, double* magnitude, double* angle);
void wombling_aflp_rg(const double* dist, const double* data, const double* coords, int n_ind,
                      int n_var, int n_x, int n_y, const double* mask, double bandwidth,
                      double* magnitude, double* angle);
void wombling_codo_rg(const double* dist, const double* data, const double* coords, int n_ind,
                      int n_col, const int* n_alleles, int n_x, int n_y, const double* mask,
                      double bandwidth, double* magnitude, double* angle);

// Single-variable drivers. `dist` null selects the Gaussian kernel.
void allelic_quantit(double* magnitude, double* angle, const double* coords, const double* data,
                     double bandwidth, int trait, const double* grid_x, const double* grid_y,
                     int n_x, int n_y, int n_ind, const double* mask);
void allelic_codom(double* magnitude, double* angle, const double* coords, const double* dist,
                   const double* data, double bandwidth, int allele, int locus,
                   const double* grid_x, const double* grid_y, int n_x, int n_y, int n_ind,
                   const double* mask);
void allelic_dom(double* magnitude_1, double* angle_1, double* magnitude_0, double* angle_0,
                 const double* coords, const double* dist, const double* data, double bandwidth,
                 int locus, const double* grid_x, const double* grid_y, int n_x, int n_y, int n_ind,
                 const double* mask);

}  // namespace zonaris::reference

#endif
