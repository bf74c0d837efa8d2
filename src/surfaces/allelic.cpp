// Single-variable grid drivers: the gradient magnitude and direction of one
// trait, one allele of one codominant locus, or the two score indicators of one
// dominant locus.
//
// Every output cell is first set to 0.0; an admitted cell then gets the
// variable's magnitude and direction, or magnitude -1.0 and angle
// direction(0, 0) when its slope chain failed.

#include "arrays.hpp"
#include "blocks/blocks.hpp"
#include "regression/regression.hpp"
#include "surfaces/cell_blocks.hpp"
#include "surfaces/cells.hpp"
#include "surfaces/variables.hpp"
#include "surfaces/walk.hpp"
#include "zonaris.h"

namespace zonaris::surfaces {

namespace {

// What becomes of a staged cell: its values, or the failure mark.
template <class Variable>
struct VariableOutcome {
  const Variable& variable;

  void write(Index c, const double* values) const noexcept { variable.write(c, values); }
  void fail(Index c, int) const noexcept { variable.fail(c); }
  void alone(Index c, const double* slopes) const noexcept { variable.map(c, slopes); }
};

// The walk shared by the single-variable drivers. `chosen` is false when the
// trait or locus number is below 1: then no column of `data` exists to read,
// and every admitted cell is marked as failed. Cells are mapped in blocks
// (cell_blocks.hpp), which gives every cell the bits it would get alone.
template <class Kernel, class Variable>
void map_variable(const double* coords, int n_ind, const double* grid_x, const double* grid_y,
                  int n_x, int n_y, const double* mask, const Kernel& kernel,
                  const Variable& variable, bool chosen) noexcept {
  const blocks::Kernels& kernels = blocks::kernels();
  const VariableBlocks<Variable> summary{variable, kernels.cells};
  CellBlocks<VariableBlocks<Variable>> queue(summary, chosen && n_ind > 0, kernels, n_ind,
                                             Designs{coords, true});
  const VariableOutcome<Variable> outcome{variable};
  const auto write = [&](Index c, const double* values) { variable.write(c, values); };
  walk_grid(n_x, n_y, [&](int i, int j, Index c) {
    variable.zero(c);
    if (!admitted(mask, c)) return;
    if (!chosen) {
      variable.fail(c);
      return;
    }
    if (queue.stage(c, kernel, i, j, grid_x[i], grid_y[j], outcome)) return;
    const Owned x(regression::design_centred(coords, n_ind, grid_x[i], grid_y[j]));
    const Owned w(kernel.weights(i, j));
    const auto take = [&](const double* slopes) { return queue.take(c, slopes, write); };
    if (variable_cell(x.get(), w.get(), n_ind, variable, c, take) != 0) variable.fail(c);
  });
  queue.finish(outcome);
}

template <class Kernel>
void map_allele(Surface out, const double* coords, const double* data, const Kernel& kernel,
                int allele, int locus, const double* grid_x, const double* grid_y, int n_x, int n_y,
                int n_ind, const double* mask) noexcept {
  // Locus L occupies genotype columns 2L - 1 and 2L (1-based).
  const double* genotypes = column(data, n_ind, 2 * widen(locus) - 1);
  const AlleleCount variable(out, genotypes, n_ind, allele);
  map_variable(coords, n_ind, grid_x, grid_y, n_x, n_y, mask, kernel, variable, locus >= 1);
}

template <class Kernel>
void map_band_states(Surface present, Surface absent, const double* coords, const double* data,
                     const Kernel& kernel, int locus, const double* grid_x, const double* grid_y,
                     int n_x, int n_y, int n_ind, const double* mask) noexcept {
  const BandStates variable(present, absent, column(data, n_ind, locus), n_ind);
  map_variable(coords, n_ind, grid_x, grid_y, n_x, n_y, mask, kernel, variable, locus >= 1);
}

}  // namespace

}  // namespace zonaris::surfaces

using zonaris::surfaces::DistanceKernel;
using zonaris::surfaces::GaussianKernel;
using zonaris::surfaces::Surface;

extern "C" {

void systemic_allelic_quantit(double* magnitude, double* angle, const double* coords,
                              const double* data, const double* bandwidth, const int* trait,
                              const double* grid_x, const double* grid_y, const int* n_x,
                              const int* n_y, const int* n_ind, const double* mask) {
  using namespace zonaris::surfaces;
  const GaussianKernel kernel{coords, *n_ind, grid_x, grid_y, *bandwidth};
  // The trait number is used directly as a 1-based column number.
  const Trait variable(Surface{magnitude, angle}, column(data, *n_ind, *trait), *n_ind);
  map_variable(coords, *n_ind, grid_x, grid_y, *n_x, *n_y, mask, kernel, variable, *trait >= 1);
}

void systemic_allelic_codom(double* magnitude, double* angle, const double* coords,
                            const double* data, const double* bandwidth, const int* allele,
                            const int* locus, const double* grid_x, const double* grid_y,
                            const int* n_x, const int* n_y, const int* n_ind, const double* mask) {
  using namespace zonaris::surfaces;
  const GaussianKernel kernel{coords, *n_ind, grid_x, grid_y, *bandwidth};
  map_allele(Surface{magnitude, angle}, coords, data, kernel, *allele, *locus, grid_x, grid_y, *n_x,
             *n_y, *n_ind, mask);
}

void systemic_allelic_dom(double* magnitude_1, double* angle_1, double* magnitude_0,
                          double* angle_0, const double* coords, const double* data,
                          const double* bandwidth, const int* locus, const double* grid_x,
                          const double* grid_y, const int* n_x, const int* n_y, const int* n_ind,
                          const double* mask) {
  using namespace zonaris::surfaces;
  const GaussianKernel kernel{coords, *n_ind, grid_x, grid_y, *bandwidth};
  map_band_states(Surface{magnitude_1, angle_1}, Surface{magnitude_0, angle_0}, coords, data,
                  kernel, *locus, grid_x, grid_y, *n_x, *n_y, *n_ind, mask);
}

void systemic_allelic_codom_rg(double* magnitude, double* angle, const double* coords,
                               const double* dist, const double* data, const double* bandwidth,
                               const int* allele, const int* locus, const double* grid_x,
                               const double* grid_y, const int* n_x, const int* n_y,
                               const int* n_ind, const double* mask) {
  using namespace zonaris::surfaces;
  const DistanceKernel kernel{dist, *n_ind, *n_x, *bandwidth};
  map_allele(Surface{magnitude, angle}, coords, data, kernel, *allele, *locus, grid_x, grid_y, *n_x,
             *n_y, *n_ind, mask);
}

void systemic_allelic_dom_rg(double* magnitude_1, double* angle_1, double* magnitude_0,
                             double* angle_0, const double* coords, const double* dist,
                             const double* data, const double* bandwidth, const int* locus,
                             const double* grid_x, const double* grid_y, const int* n_x,
                             const int* n_y, const int* n_ind, const double* mask) {
  using namespace zonaris::surfaces;
  const DistanceKernel kernel{dist, *n_ind, *n_x, *bandwidth};
  map_band_states(Surface{magnitude_1, angle_1}, Surface{magnitude_0, angle_0}, coords, data,
                  kernel, *locus, grid_x, grid_y, *n_x, *n_y, *n_ind, mask);
}

}  // extern "C"
