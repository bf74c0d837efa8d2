/*
 * zonaris: wombling surfaces for spatial population genetics.
 *
 * At every cell of a map grid the library fits a kernel-weighted local linear
 * regression of the observations of georeferenced individuals on their map
 * coordinates and turns the local x and y slopes into a gradient magnitude and
 * a direction.
 *
 * Conventions shared by every entry point:
 *  - Every argument is passed by address, scalars included. The only by-value
 *    arguments are `ix`, `iy` and the last `n_x` of calc_W_rg, `n_alleles_total`
 *    of systemic_codo and both arguments of direction.
 *  - Integers are 32-bit signed; reals are IEEE 754 doubles.
 *  - Matrices are dense and column-major: element (r, c) of a matrix with
 *    `rows` rows is at r + rows*c. A surface is an n_x x n_y matrix over the
 *    grid, cell (i, j) at i + n_x*j.
 *  - Building blocks return a new array from malloc, which the caller releases
 *    with free, or NULL when it cannot be allocated. Grid drivers write into
 *    surfaces the caller allocated and return nothing.
 *  - Value codes are exact: -1.0 is a missing quantitative value; 0.0 and 1.0
 *    are the two dominant scores; 0.0 is a missing allele; a grid cell is
 *    evaluated only where `mask` holds exactly 1.0.
 *  - No global state, no threads, no messages: concurrent calls are safe when
 *    they write different output arrays.
 *  - Results are reproducible to the bit: every sum starts at 0.0 and runs in
 *    ascending index order, and no product is fused into an addition.
 */
#ifndef ZONARIS_H
#define ZONARIS_H

/* The one version of the project: CMake, the package config, the analysis
 * library (zna_version), the command line and the packages all read it here. */
#define ZONARIS_VERSION_MAJOR 1
#define ZONARIS_VERSION_MINOR 1
#define ZONARIS_VERSION_PATCH 0
#define ZONARIS_VERSION_STRING "1.1.0"

#ifndef ZONARIS_API
#  if defined(ZONARIS_BUILDING_LIBRARY) && defined(__GNUC__)
#    define ZONARIS_API __attribute__((visibility("default")))
#  else
#    define ZONARIS_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ========================================================================
 * Matrix kernel
 * ======================================================================== */

/* a (rows_a x cols_a) times b (rows_b x cols_b): a new rows_a x cols_b matrix.
 * All zeros when cols_a != rows_b. NULL on a negative size or no memory. */
ZONARIS_API double *produit(const double *a, const int *rows_a, const int *cols_a, const double *b,
                            const int *rows_b, const int *cols_b);

/* Rows 1 and 2 (0-based) of a*b as a new 2 x cols_b matrix. All zeros when
 * cols_a != rows_b or rows_a < 3. NULL on a negative size or no memory. */
ZONARIS_API double *produit_restr(const double *a, const int *rows_a, const int *cols_a,
                                  const double *b, const int *rows_b, const int *cols_b);

/* x^T * diag(w), x being rows x cols and w holding `rows` weights: a new
 * cols x rows matrix. NULL on a negative size or no memory. */
ZONARIS_API double *produit_diag_transp(const double *x, const int *rows, const int *cols,
                                        const double *w);

/* Gauss-Jordan inverse of the rows x rows matrix a, which is overwritten as
 * scratch. A singular matrix yields the identity. NULL when rows != cols, on a
 * negative size or no memory. */
ZONARIS_API double *inverse(double *a, const int *rows, const int *cols);

/* ========================================================================
 * Local regression
 * ======================================================================== */

/* Design matrix [1, x - x0, y - y0] of the n_ind individuals whose coordinates
 * `coords` (2*n_ind doubles: all x, then all y) holds: a new n_ind x 3 matrix.
 * NULL on a negative n_ind or no memory. */
ZONARIS_API double *calc_X(const double *coords, const int *n_ind, const double *x0,
                           const double *y0);

/* Design matrix [1, x, y] on the raw coordinates: a new n_ind x 3 matrix.
 * NULL on a negative n_ind or no memory. */
ZONARIS_API double *calc_X_ps(const double *coords, const int *n_ind);

/* Gaussian kernel weights exp(-d^2 / (2 h^2)) of the individuals around
 * (x0, y0), h = bandwidth: a new vector of n_ind doubles. NULL on a negative
 * n_ind or no memory. */
ZONARIS_API double *calc_W(const double *coords, const int *n_ind, const double *x0,
                           const double *y0, const double *bandwidth);

/* Exponential kernel weights exp(-d / h) from the distances of grid cell
 * (ix, iy) in `dist` (n_ind*n_x*n_y doubles, the cell's n_ind distances at
 * n_ind*(ix + n_x*iy)): a new vector of n_ind doubles. NULL on a negative
 * n_ind, an offset of the cell beyond 64 bits, or no memory. */
ZONARIS_API double *calc_W_rg(const double *dist, const int *n_ind, int ix, int iy,
                              const double *bandwidth, int n_x);

/* Twice the polar angle of the slope vector (a, b), brought into one turn
 * around zero with the constants 3.1415926 and 6.2831852. A zero `a` gives
 * 3.1415926 when b > 0 and -3.1415926 otherwise, a NaN `b` included; a NaN `a`
 * is returned unchanged, and a non-zero `a` with a NaN `b` gives NaN. */
ZONARIS_API double direction(double a, double b);

/* ========================================================================
 * Systemic summaries
 *
 * Each returns a new pair of doubles: the sum of the gradient magnitudes of all
 * variables and the mean of their halved direction values, given the 2 x n_ind
 * slope operator `slopes` of one grid point (x weight of individual k at 2k, y
 * weight at 2k + 1). NULL when an allocation fails.
 * ======================================================================== */

/* Quantitative traits: `data` holds n_ind*n_var doubles; -1.0 is missing. */
ZONARIS_API double *systemic_quantit(const double *data, const int *n_ind, const int *n_var,
                                     const double *slopes);

/* Dominant markers: `data` holds n_ind*n_var scores; the band-absent (0.0) and
 * band-present (1.0) indicators of each locus are two variables. */
ZONARIS_API double *systemic_aflp(const double *data, const int *n_ind, const int *n_var,
                                  const double *slopes);

/* Codominant genotypes: `data` holds n_ind*n_col allele codes, two columns per
 * locus, 0.0 missing; `n_alleles` holds n_col/2 counts. Every allele slot is a
 * variable; codes without a slot in their locus are ignored. NULL also when
 * any of the n_col/2 counts is negative, whatever the loci before it. */
ZONARIS_API double *systemic_codo(const double *data, const int *n_ind, const int *n_col,
                                  int n_alleles_total, const int *n_alleles, const double *slopes);

/* ========================================================================
 * Systemic grid drivers
 *
 * At every cell (i, j) whose mask holds exactly 1.0 these write the systemic
 * value into magnitude[i + n_x*j] and the mean direction into angle[i + n_x*j]
 * (each n_x*n_y doubles). A failed cell gets the result code -1.0 .. -6.0 of
 * the failed stage in `magnitude` and keeps its `angle`; cells outside the
 * mask are not written. grid_x holds n_x doubles, grid_y n_y, coords 2*n_ind.
 * ======================================================================== */

/* Quantitative traits, Gaussian kernel: data holds n_ind*n_var doubles. */
ZONARIS_API void wombling_quantit(const double *data, const double *coords, const int *n_ind,
                                  const int *n_var, const double *grid_x, const int *n_x,
                                  const double *grid_y, const int *n_y, const double *mask,
                                  const double *bandwidth, double *magnitude, double *angle);

/* Dominant markers, Gaussian kernel: data holds n_ind*n_var scores. */
ZONARIS_API void wombling_aflp(const double *data, const double *coords, const int *n_ind,
                               const int *n_var, const double *grid_x, const int *n_x,
                               const double *grid_y, const int *n_y, const double *mask,
                               const double *bandwidth, double *magnitude, double *angle);

/* Codominant genotypes, Gaussian kernel: data holds n_ind*n_col codes,
 * n_alleles n_col/2 counts. */
ZONARIS_API void wombling_codo(const double *data, const double *coords, const int *n_ind,
                               const int *n_col, const int *n_alleles, const double *grid_x,
                               const int *n_x, const double *grid_y, const int *n_y,
                               const double *mask, const double *bandwidth, double *magnitude,
                               double *angle);

/* Dominant markers, weights exp(-d / bandwidth) from `dist` (n_ind*n_x*n_y
 * doubles); grid_x and grid_y are not read. */
ZONARIS_API void wombling_aflp_rg(const double *dist, const double *data, const double *coords,
                                  const int *n_ind, const int *n_var, const double *grid_x,
                                  const int *n_x, const double *grid_y, const int *n_y,
                                  const double *mask, const double *bandwidth, double *magnitude,
                                  double *angle);

/* Codominant genotypes, weights from `dist`; grid_x and grid_y are not read. */
ZONARIS_API void wombling_codo_rg(const double *dist, const double *data, const double *coords,
                                  const int *n_ind, const int *n_col, const int *n_alleles,
                                  const double *grid_x, const int *n_x, const double *grid_y,
                                  const int *n_y, const double *mask, const double *bandwidth,
                                  double *magnitude, double *angle);

/* ========================================================================
 * Single-variable grid drivers
 *
 * These first set every output cell to 0.0, then at every cell whose mask
 * holds exactly 1.0 write the gradient magnitude and the direction value of one
 * variable. A failed cell gets magnitude -1.0 and angle -3.1415926, as does
 * every admitted cell when `trait` or `locus` is below 1. `trait` and `locus`
 * are 1-based; only the chosen column (or column pair) of `data` is read.
 * ======================================================================== */

/* One quantitative trait of the n_ind x n_var matrix `data`. */
ZONARIS_API void systemic_allelic_quantit(double *magnitude, double *angle, const double *coords,
                                          const double *data, const double *bandwidth,
                                          const int *trait, const double *grid_x,
                                          const double *grid_y, const int *n_x, const int *n_y,
                                          const int *n_ind, const double *mask);

/* The count (0, 1 or 2) of allele code `allele` at codominant locus `locus`. */
ZONARIS_API void systemic_allelic_codom(double *magnitude, double *angle, const double *coords,
                                        const double *data, const double *bandwidth,
                                        const int *allele, const int *locus, const double *grid_x,
                                        const double *grid_y, const int *n_x, const int *n_y,
                                        const int *n_ind, const double *mask);

/* The band-present (score 1.0, `*_1`) and band-absent (score 0.0, `*_0`)
 * indicators of dominant locus `locus`: four surfaces. */
ZONARIS_API void systemic_allelic_dom(double *magnitude_1, double *angle_1, double *magnitude_0,
                                      double *angle_0, const double *coords, const double *data,
                                      const double *bandwidth, const int *locus,
                                      const double *grid_x, const double *grid_y, const int *n_x,
                                      const int *n_y, const int *n_ind, const double *mask);

/* As systemic_allelic_codom, with weights exp(-d / bandwidth) from `dist`
 * (n_ind*n_x*n_y doubles); the regression stays centred on the grid point. */
ZONARIS_API void systemic_allelic_codom_rg(double *magnitude, double *angle, const double *coords,
                                           const double *dist, const double *data,
                                           const double *bandwidth, const int *allele,
                                           const int *locus, const double *grid_x,
                                           const double *grid_y, const int *n_x, const int *n_y,
                                           const int *n_ind, const double *mask);

/* As systemic_allelic_dom, with weights from `dist`. */
ZONARIS_API void systemic_allelic_dom_rg(double *magnitude_1, double *angle_1, double *magnitude_0,
                                         double *angle_0, const double *coords, const double *dist,
                                         const double *data, const double *bandwidth,
                                         const int *locus, const double *grid_x,
                                         const double *grid_y, const int *n_x, const int *n_y,
                                         const int *n_ind, const double *mask);

#ifdef __cplusplus
}
#endif

#endif /* ZONARIS_H */
