// Systemic grid drivers: at every admitted cell, the systemic pair of all
// variables, or the result code of the stage that failed. Cells are summarised
// in blocks (cell_blocks.hpp), which gives every cell the bits it would get
// alone.
#include "arrays.hpp"
#include "blocks/blocks.hpp"
#include "regression/regression.hpp"
#include "surfaces/cell_blocks.hpp"
#include "surfaces/cells.hpp"
#include "surfaces/walk.hpp"
#include "systemic/block_summaries.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::surfaces {

namespace {

// A block's pair of a cell into the outputs.
inline auto systemic_writer(double* magnitude, double* angle) noexcept {
  return [=](Index c, const double* pair) {
    magnitude[c] = pair[0];
    angle[c] = pair[1];
  };
}

// Writes the cell's pair, or minus the failed stage in `magnitude` (the angle
// then keeps what it held). A cell the block queue takes gets its pair when
// its block is done.
template <class Summary, class Blocks>
void evaluate_systemic_cell(const double* x, const double* w, int n_ind, const Summary& summary,
                            Blocks& blocks, double* magnitude, double* angle, Index c) noexcept {
  const auto take = [&](const double* slopes) {
    return blocks.take(c, slopes, systemic_writer(magnitude, angle));
  };
  const int failed_stage = systemic_cell(x, w, n_ind, summary, magnitude[c], angle[c], take);
  if (failed_stage != 0) magnitude[c] = -static_cast<double>(failed_stage);
}

// Centred X and Gaussian W rebuilt at every cell.
template <class Summary, class Blocks>
void wombling_gaussian(const double* coords, int n_ind, const double* grid_x, int n_x,
                       const double* grid_y, int n_y, const double* mask, double bandwidth,
                       double* magnitude, double* angle, const Summary& summary,
                       Blocks& blocks) noexcept {
  const GaussianKernel kernel{coords, n_ind, grid_x, grid_y, bandwidth};
  walk_grid(n_x, n_y, [&](int i, int j, Index c) {
    if (!admitted(mask, c)) return;
    const Owned x(regression::design_centred(coords, n_ind, grid_x[i], grid_y[j]));
    const Owned w(kernel.weights(i, j));
    evaluate_systemic_cell(x.get(), w.get(), n_ind, summary, blocks, magnitude, angle, c);
  });
  blocks.flush(systemic_writer(magnitude, angle));
}

// One uncentred X for the whole call (centring changes only the intercept),
// weights from the caller's distances; the grid coordinates are not needed.
template <class Summary, class Blocks>
void wombling_distance(const double* dist, const double* coords, int n_ind, int n_x, int n_y,
                       const double* mask, double bandwidth, double* magnitude, double* angle,
                       const Summary& summary, Blocks& blocks) noexcept {
  const Owned x(regression::design_raw(coords, n_ind));
  const DistanceKernel kernel{dist, n_ind, n_x, bandwidth};
  walk_grid(n_x, n_y, [&](int i, int j, Index c) {
    if (!admitted(mask, c)) return;
    const Owned w(kernel.weights(i, j));
    evaluate_systemic_cell(x.get(), w.get(), n_ind, summary, blocks, magnitude, angle, c);
  });
  blocks.flush(systemic_writer(magnitude, angle));
}

// Whether the grid has an admitted cell: without one the compact data would
// be made for nothing.
bool any_admitted(int n_x, int n_y, const double* mask) noexcept {
  bool any = false;
  walk_grid(n_x, n_y, [&](int, int, Index c) { any = any || admitted(mask, c); });
  return any;
}

// The block queue of a trait, band or allele summary for one call.
template <class BlockSummary>
struct Blocked {
  const blocks::Kernels& kernels = blocks::kernels();
  BlockSummary summary;
  bool made;
  CellBlocks<BlockSummary> queue;

  template <class... Data>
  Blocked(bool wanted, int n_ind, const Data&... data) noexcept
      : made(wanted && summary.make(data..., kernels)), queue(summary, made, kernels, n_ind) {}
};

}  // namespace

}  // namespace zonaris::surfaces

using zonaris::surfaces::any_admitted;
using zonaris::surfaces::Blocked;
using zonaris::surfaces::total_alleles;
using zonaris::surfaces::wombling_distance;
using zonaris::surfaces::wombling_gaussian;
namespace systemic = zonaris::systemic;

extern "C" {

void wombling_quantit(const double* data, const double* coords, const int* n_ind, const int* n_var,
                      const double* grid_x, const int* n_x, const double* grid_y, const int* n_y,
                      const double* mask, const double* bandwidth, double* magnitude,
                      double* angle) {
  const int n = *n_ind;
  const int traits = *n_var;
  Blocked<systemic::TraitBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, data, n, traits);
  wombling_gaussian(
      coords, n, grid_x, *n_x, grid_y, *n_y, mask, *bandwidth, magnitude, angle,
      [=](const double* s) { return systemic::quantitative(data, n, traits, s); }, blocked.queue);
}

void wombling_aflp(const double* data, const double* coords, const int* n_ind, const int* n_var,
                   const double* grid_x, const int* n_x, const double* grid_y, const int* n_y,
                   const double* mask, const double* bandwidth, double* magnitude, double* angle) {
  const int n = *n_ind;
  const int loci = *n_var;
  Blocked<systemic::BandBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, data, n, loci);
  wombling_gaussian(
      coords, n, grid_x, *n_x, grid_y, *n_y, mask, *bandwidth, magnitude, angle,
      [=](const double* s) { return systemic::dominant(data, n, loci, s); }, blocked.queue);
}

void wombling_codo(const double* data, const double* coords, const int* n_ind, const int* n_col,
                   const int* n_alleles, const double* grid_x, const int* n_x, const double* grid_y,
                   const int* n_y, const double* mask, const double* bandwidth, double* magnitude,
                   double* angle) {
  const int n = *n_ind;
  const int columns = *n_col;
  const int total = total_alleles(columns, n_alleles);
  Blocked<systemic::AlleleBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, data, n, columns,
                                          total, n_alleles);
  wombling_gaussian(
      coords, n, grid_x, *n_x, grid_y, *n_y, mask, *bandwidth, magnitude, angle,
      [=](const double* s) { return systemic::codominant(data, n, columns, total, n_alleles, s); },
      blocked.queue);
}

void wombling_aflp_rg(const double* dist, const double* data, const double* coords,
                      const int* n_ind, const int* n_var, const double* /*grid_x*/, const int* n_x,
                      const double* /*grid_y*/, const int* n_y, const double* mask,
                      const double* bandwidth, double* magnitude, double* angle) {
  const int n = *n_ind;
  const int loci = *n_var;
  Blocked<systemic::BandBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, data, n, loci);
  wombling_distance(
      dist, coords, n, *n_x, *n_y, mask, *bandwidth, magnitude, angle,
      [=](const double* s) { return systemic::dominant(data, n, loci, s); }, blocked.queue);
}

void wombling_codo_rg(const double* dist, const double* data, const double* coords,
                      const int* n_ind, const int* n_col, const int* n_alleles,
                      const double* /*grid_x*/, const int* n_x, const double* /*grid_y*/,
                      const int* n_y, const double* mask, const double* bandwidth,
                      double* magnitude, double* angle) {
  const int n = *n_ind;
  const int columns = *n_col;
  const int total = total_alleles(columns, n_alleles);
  Blocked<systemic::AlleleBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, data, n, columns,
                                          total, n_alleles);
  wombling_distance(
      dist, coords, n, *n_x, *n_y, mask, *bandwidth, magnitude, angle,
      [=](const double* s) { return systemic::codominant(data, n, columns, total, n_alleles, s); },
      blocked.queue);
}

}  // extern "C"
