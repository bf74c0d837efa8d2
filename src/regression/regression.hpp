// Local regression: design matrices, kernel weights, the slope chain and the
// direction of a slope vector.
#ifndef ZONARIS_SRC_REGRESSION_REGRESSION_HPP
#define ZONARIS_SRC_REGRESSION_REGRESSION_HPP

#include <cmath>

#include "arrays.hpp"

namespace zonaris::regression {

// n_ind x 3 design matrix [1, x - x0, y - y0].
double* design_centred(const double* coords, int n_ind, double x0, double y0) noexcept;

// n_ind x 3 design matrix [1, x, y].
double* design_raw(const double* coords, int n_ind) noexcept;

// Gaussian weights exp(-s / ((h + h) h)), s the squared map distance to (x0, y0).
double* weights_gaussian(const double* coords, int n_ind, double x0, double y0,
                         double bandwidth) noexcept;

// Exponential weights exp(-d / h) from the distances of cell (ix, iy).
double* weights_distance(const double* dist, int n_ind, int ix, int iy, double bandwidth,
                         int n_x) noexcept;

// The same weights into w[k * stride] (a lane of a block's rows,
// blocks/slope_blocks.hpp); the distance weights write nothing and give
// false where weights_distance gives null for want of a block to read.
void fill_weights_gaussian(double* w, Index stride, const double* coords, int n_ind, double x0,
                           double y0, double bandwidth) noexcept;
bool fill_weights_distance(double* w, Index stride, const double* dist, int n_ind, int ix, int iy,
                           double bandwidth, int n_x) noexcept;

// Twice the polar angle of (a, b), brought into one turn around zero.
double direction(double a, double b) noexcept;

// Gradient magnitude of the slope vector (x, y): the plain square root of the
// sum of squares, with no scaling against overflow.
inline double magnitude(double x, double y) noexcept { return std::sqrt(x * x + y * y); }

// The arrays a cell's slope chain made. All belong to the caller; any of them
// may be absent after a failure.
struct SlopeChain {
  Owned xtw;       // P = X^T diag(W), 3 x n_ind
  Owned xtwx;      // M = X^T W X, 3 x 3, overwritten by the inversion
  Owned xtwx_inv;  // M^-1, 3 x 3
  Owned slopes;    // S, rows 1 and 2 of M^-1 P: 2 x n_ind
};

// Runs the five stages from the cell's design matrix x (n_ind x 3) and weights
// w (n_ind): returns 0 with chain.slopes set, or the number (1 to 5) of the
// stage whose result could not be allocated.
int run_slope_chain(const double* x, const double* w, int n_ind, SlopeChain& chain) noexcept;

}  // namespace zonaris::regression

#endif
