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

// What becomes of a cell: its pair, or minus the failed stage in `magnitude`
// (the angle then keeps what it held).
template <class Summary>
struct SystemicOutcome {
  const Summary& summary;
  double* magnitude;
  double* angle;

  void write(Index c, const double* pair) const noexcept {
    magnitude[c] = pair[0];
    angle[c] = pair[1];
  }
  void fail(Index c, int stage) const noexcept { magnitude[c] = -static_cast<double>(stage); }
  void alone(Index c, const double* slopes) const noexcept {
    const Owned pair(summary(slopes));
    if (pair) {
      write(c, pair.get());
    } else {
      fail(c, 6);
    }
  }
};

// Evaluates a cell the block queue did not stage; a cell the queue takes gets
// its pair when its block is done.
template <class Summary, class Blocks>
void evaluate_systemic_cell(const double* x, const double* w, int n_ind,
                            const SystemicOutcome<Summary>& outcome, Blocks& blocks,
                            Index c) noexcept {
  const auto take = [&](const double* slopes) {
    return blocks.take(c, slopes,
                       [&](Index cell, const double* pair) { outcome.write(cell, pair); });
  };
  const int failed_stage =
      systemic_cell(x, w, n_ind, outcome.summary, outcome.magnitude[c], outcome.angle[c], take);
  if (failed_stage != 0) outcome.fail(c, failed_stage);
}

// Centred X and Gaussian W rebuilt at every cell.
template <class Summary, class Blocks>
void wombling_gaussian(const double* coords, int n_ind, const double* grid_x, int n_x,
                       const double* grid_y, int n_y, const double* mask, double bandwidth,
                       double* magnitude, double* angle, const Summary& summary,
                       Blocks& blocks) noexcept {
  const GaussianKernel kernel{coords, n_ind, grid_x, grid_y, bandwidth};
  const SystemicOutcome<Summary> outcome{summary, magnitude, angle};
  walk_grid(n_x, n_y, [&](int i, int j, Index c) {
    if (!admitted(mask, c)) return;
    if (blocks.stage(c, kernel, i, j, grid_x[i], grid_y[j], outcome)) return;
    const Owned x(regression::design_centred(coords, n_ind, grid_x[i], grid_y[j]));
    const Owned w(kernel.weights(i, j));
    evaluate_systemic_cell(x.get(), w.get(), n_ind, outcome, blocks, c);
  });
  blocks.finish(outcome);
}

// One uncentred X for the whole call (centring changes only the intercept),
// weights from the caller's distances; the grid coordinates are not needed.
template <class Summary, class Blocks>
void wombling_distance(const double* dist, const double* coords, int n_ind, int n_x, int n_y,
                       const double* mask, double bandwidth, double* magnitude, double* angle,
                       const Summary& summary, Blocks& blocks) noexcept {
  const Owned x(regression::design_raw(coords, n_ind));
  const DistanceKernel kernel{dist, n_ind, n_x, bandwidth};
  const SystemicOutcome<Summary> outcome{summary, magnitude, angle};
  walk_grid(n_x, n_y, [&](int i, int j, Index c) {
    if (!admitted(mask, c)) return;
    // Without the shared design every cell fails alone, at its first stage.
    if (x && blocks.stage(c, kernel, i, j, 0.0, 0.0, outcome)) return;
    const Owned w(kernel.weights(i, j));
    evaluate_systemic_cell(x.get(), w.get(), n_ind, outcome, blocks, c);
  });
  blocks.finish(outcome);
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
  Blocked(bool wanted, int n_ind, Designs designs, const Data&... data) noexcept
      : made(wanted && summary.make(data..., kernels)),
        queue(summary, made, kernels, n_ind, designs) {}
};

}  // namespace

}  // namespace zonaris::surfaces

using zonaris::surfaces::any_admitted;
using zonaris::surfaces::Blocked;
using zonaris::surfaces::Designs;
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
  Blocked<systemic::TraitBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, Designs{coords, true},
                                         data, n, traits);
  wombling_gaussian(
      coords, n, grid_x, *n_x, grid_y, *n_y, mask, *bandwidth, magnitude, angle,
      [=](const double* s) { return systemic::quantitative(data, n, traits, s); }, blocked.queue);
}

void wombling_aflp(const double* data, const double* coords, const int* n_ind, const int* n_var,
                   const double* grid_x, const int* n_x, const double* grid_y, const int* n_y,
                   const double* mask, const double* bandwidth, double* magnitude, double* angle) {
  const int n = *n_ind;
  const int loci = *n_var;
  Blocked<systemic::BandBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, Designs{coords, true},
                                        data, n, loci);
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
  Blocked<systemic::AlleleBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, Designs{coords, true},
                                          data, n, columns, total, n_alleles);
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
  Blocked<systemic::BandBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, Designs{coords, false},
                                        data, n, loci);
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
  Blocked<systemic::AlleleBlocks> blocked(any_admitted(*n_x, *n_y, mask), n, Designs{coords, false},
                                          data, n, columns, total, n_alleles);
  wombling_distance(
      dist, coords, n, *n_x, *n_y, mask, *bandwidth, magnitude, angle,
      [=](const double* s) { return systemic::codominant(data, n, columns, total, n_alleles, s); },
      blocked.queue);
}

}  // extern "C"
