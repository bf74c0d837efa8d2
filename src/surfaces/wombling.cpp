// Systemic grid drivers: at every admitted cell, the systemic pair of all
// variables, or the result code of the stage that failed.
#include "arrays.hpp"
#include "regression/regression.hpp"
#include "surfaces/cells.hpp"
#include "surfaces/walk.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::surfaces {

namespace {

// Writes the cell's pair, or minus the failed stage in `magnitude` (the angle
// then keeps what it held).
template <class Summary>
void evaluate_systemic_cell(const double* x, const double* w, int n_ind, const Summary& summary,
                            double* magnitude, double* angle, Index c) noexcept {
  const int failed_stage = systemic_cell(x, w, n_ind, summary, magnitude[c], angle[c]);
  if (failed_stage != 0) magnitude[c] = -static_cast<double>(failed_stage);
}

// Centred X and Gaussian W rebuilt at every cell.
template <class Summary>
void wombling_gaussian(const double* coords, int n_ind, const double* grid_x, int n_x,
                       const double* grid_y, int n_y, const double* mask, double bandwidth,
                       double* magnitude, double* angle, const Summary& summary) noexcept {
  const GaussianKernel kernel{coords, n_ind, grid_x, grid_y, bandwidth};
  walk_grid(n_x, n_y, [&](int i, int j, Index c) {
    if (!admitted(mask, c)) return;
    const Owned x(regression::design_centred(coords, n_ind, grid_x[i], grid_y[j]));
    const Owned w(kernel.weights(i, j));
    evaluate_systemic_cell(x.get(), w.get(), n_ind, summary, magnitude, angle, c);
  });
}

// One uncentred X for the whole call (centring changes only the intercept),
// weights from the caller's distances; the grid coordinates are not needed.
template <class Summary>
void wombling_distance(const double* dist, const double* coords, int n_ind, int n_x, int n_y,
                       const double* mask, double bandwidth, double* magnitude, double* angle,
                       const Summary& summary) noexcept {
  const Owned x(regression::design_raw(coords, n_ind));
  const DistanceKernel kernel{dist, n_ind, n_x, bandwidth};
  walk_grid(n_x, n_y, [&](int i, int j, Index c) {
    if (!admitted(mask, c)) return;
    const Owned w(kernel.weights(i, j));
    evaluate_systemic_cell(x.get(), w.get(), n_ind, summary, magnitude, angle, c);
  });
}

}  // namespace

}  // namespace zonaris::surfaces

using zonaris::surfaces::total_alleles;
using zonaris::surfaces::wombling_distance;
using zonaris::surfaces::wombling_gaussian;
namespace systemic = zonaris::systemic;

extern "C" {

void wombling_quantit(const double* data, const double* coords, const int* n_ind,
                      const int* n_var, const double* grid_x, const int* n_x,
                      const double* grid_y, const int* n_y, const double* mask,
                      const double* bandwidth, double* magnitude, double* angle) {
  const int n = *n_ind;
  const int traits = *n_var;
  wombling_gaussian(coords, n, grid_x, *n_x, grid_y, *n_y, mask, *bandwidth, magnitude, angle,
                    [=](const double* s) { return systemic::quantitative(data, n, traits, s); });
}

void wombling_aflp(const double* data, const double* coords, const int* n_ind, const int* n_var,
                   const double* grid_x, const int* n_x, const double* grid_y, const int* n_y,
                   const double* mask, const double* bandwidth, double* magnitude,
                   double* angle) {
  const int n = *n_ind;
  const int loci = *n_var;
  wombling_gaussian(coords, n, grid_x, *n_x, grid_y, *n_y, mask, *bandwidth, magnitude, angle,
                    [=](const double* s) { return systemic::dominant(data, n, loci, s); });
}

void wombling_codo(const double* data, const double* coords, const int* n_ind, const int* n_col,
                   const int* n_alleles, const double* grid_x, const int* n_x,
                   const double* grid_y, const int* n_y, const double* mask,
                   const double* bandwidth, double* magnitude, double* angle) {
  const int n = *n_ind;
  const int columns = *n_col;
  const int total = total_alleles(columns, n_alleles);
  wombling_gaussian(coords, n, grid_x, *n_x, grid_y, *n_y, mask, *bandwidth, magnitude, angle,
                    [=](const double* s) {
                      return systemic::codominant(data, n, columns, total, n_alleles, s);
                    });
}

void wombling_aflp_rg(const double* dist, const double* data, const double* coords,
                      const int* n_ind, const int* n_var, const double* /*grid_x*/,
                      const int* n_x, const double* /*grid_y*/, const int* n_y,
                      const double* mask, const double* bandwidth, double* magnitude,
                      double* angle) {
  const int n = *n_ind;
  const int loci = *n_var;
  wombling_distance(dist, coords, n, *n_x, *n_y, mask, *bandwidth, magnitude, angle,
                    [=](const double* s) { return systemic::dominant(data, n, loci, s); });
}

void wombling_codo_rg(const double* dist, const double* data, const double* coords,
                      const int* n_ind, const int* n_col, const int* n_alleles,
                      const double* /*grid_x*/, const int* n_x, const double* /*grid_y*/,
                      const int* n_y, const double* mask, const double* bandwidth,
                      double* magnitude, double* angle) {
  const int n = *n_ind;
  const int columns = *n_col;
  const int total = total_alleles(columns, n_alleles);
  wombling_distance(dist, coords, n, *n_x, *n_y, mask, *bandwidth, magnitude, angle,
                    [=](const double* s) {
                      return systemic::codominant(data, n, columns, total, n_alleles, s);
                    });
}

}  // extern "C"
