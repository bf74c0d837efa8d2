// One tile of a map. For each admitted cell the design matrix and weights are
// made exactly as the matching zonaris.h driver makes them, and the core's
// per-cell code (surfaces/cells.hpp) and its blocks of cells
// (surfaces/cell_blocks.hpp) turn them into values, as in the driver; the
// weights are also used for the cell's support. Nothing here changes a
// value's bits: a cell either keeps the driver's value or gets a status and
// NaN.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "analysis/genotypes/loci.hpp"
#include "analysis/genotypes/passes.hpp"
#include "analysis/surfaces/adaptive.hpp"
#include "analysis/surfaces/map.hpp"
#include "analysis/surfaces/noise.hpp"
#include "analysis/surfaces/pass_queue.hpp"
#include "arrays.hpp"
#include "regression/regression.hpp"
#include "surfaces/cell_blocks.hpp"
#include "surfaces/cells.hpp"
#include "surfaces/variables.hpp"
#include "surfaces/walk.hpp"
#include "systemic/block_summaries.hpp"
#include "systemic/systemic.hpp"

namespace zonaris::analysis::surfaces {

namespace {

namespace core = zonaris::surfaces;
using zonaris::Index;
using zonaris::Owned;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The value arrays of a map: two, or four for a dominant locus.
struct Values {
  double* array[4] = {nullptr, nullptr, nullptr, nullptr};
  int count = 0;

  bool finite(Index c) const noexcept {
    for (int v = 0; v < count; ++v) {
      if (!std::isfinite(array[v][c])) return false;
    }
    return true;
  }
  void clear(Index c) const noexcept {
    for (int v = 0; v < count; ++v) array[v][c] = kNaN;
  }
};

Values values_of(const Request& r, const zna_surfaces& out) {
  Values v;
  v.array[v.count++] = out.magnitude;
  v.array[v.count++] = out.angle;
  if (r.analysis.selection.single && r.analysis.kind == Kind::dominant) {
    v.array[v.count++] = out.magnitude_absent;
    v.array[v.count++] = out.angle_absent;
  }
  return v;
}

void write_support(const zna_surfaces& out, Index c, const support::Measures& m) noexcept {
  if (out.n_eff != nullptr) out.n_eff[c] = m.n_eff;
  if (out.sites_eff != nullptr) out.sites_eff[c] = m.sites_eff;
  if (out.rcond != nullptr) out.rcond[c] = m.rcond;
}

// A design matrix borrowed from the plan rather than made per cell.
struct Borrowed {
  const double* p;
  const double* get() const noexcept { return p; }
};

// The length that divides the coordinates in a cell's rcond: the call's, or
// the adaptive kernel's bandwidth at the cell.
template <class Kernel>
double cell_scale(const Kernel&, const Request& r, int, int) {
  return r.scale;
}
double cell_scale(const AdaptiveKernel& kernel, const Request&, int i, int j) {
  return kernel.bandwidth(i, j);
}

void clear_noise_scaled(const Values& values, const zna_surfaces& out, Index c) noexcept {
  if (out.noise_scaled != nullptr) out.noise_scaled[c] = kNaN;
  if (values.count == 4 && out.noise_scaled_absent != nullptr) out.noise_scaled_absent[c] = kNaN;
}

// Where a cell's values are in: not finite where one of them is not, and NaN
// for every status but a value. The noise-scaled magnitude, which holds the
// cell's noise scale until then, becomes the magnitude over it: NaN where the
// scale is 0 (no analysed variable varies), without a change of status,
// since the map's own values stand.
void settle(const Values& values, const zna_surfaces& out, Index c) noexcept {
  if (out.status[c] == ZNA_CELL_VALUE && !values.finite(c)) out.status[c] = ZNA_CELL_NOT_FINITE;
  if (out.status[c] != ZNA_CELL_VALUE) values.clear(c);
  if (out.noise_scaled == nullptr) return;
  const double scale = out.noise_scaled[c];
  const auto scaled = [&](double magnitude) {
    const double v = magnitude / scale;
    return out.status[c] == ZNA_CELL_VALUE && scale > 0.0 && std::isfinite(v) ? v : kNaN;
  };
  if (out.noise_scaled_absent != nullptr)
    out.noise_scaled_absent[c] = scaled(out.magnitude_absent[c]);
  out.noise_scaled[c] = scaled(out.magnitude[c]);
}

// The walk over [first, last): `design(i, j)` gives the cell's X, `kernel`
// its W, `evaluate(x, w, c, take)` runs the core's cell and returns its
// failed stage (0 on success). A cell whose operator `queue` takes gets its
// values from `write(c, values)` when its block is done, which may be before
// evaluate returns; its support, and so its provisional status, are written
// first.
template <class Design, class Kernel, class Evaluate, class Queue, class Write>
void map_range(const Request& r, const zna_surfaces& out, Index first, Index last,
               const NoiseScale* noise, const Design& design, const Kernel& kernel,
               const Evaluate& evaluate, Queue& queue, const Write& write_values) {
  const Values values = values_of(r, out);
  const int n = r.analysis.n_ind;
  const Index n_x = r.grid.n_x;
  std::vector<double> scratch(support::scratch_doubles(n, r.n_sites));
  std::vector<double> norms(noise != nullptr ? noise->sets() : 0);
  const auto write = [&](Index c, const double* v) {
    write_values(c, v);
    settle(values, out, c);
  };
  for (Index c = first; c < last; ++c) {
    if (r.grid.mask != nullptr && !core::admitted(r.grid.mask, c)) {
      out.status[c] = ZNA_CELL_MASKED;
      values.clear(c);
      write_support(out, c, {kNaN, kNaN, kNaN});
      clear_noise_scaled(values, out, c);
      continue;
    }
    const int i = static_cast<int>(c % n_x);
    const int j = static_cast<int>(c / n_x);
    const auto x = design(i, j);
    const Owned w(kernel.weights(i, j));

    support::Measures m{kNaN, kNaN, kNaN};
    if (w) {
      m = support::measure(w.get(), r.analysis.coords, r.site.data(), n, r.n_sites,
                           cell_scale(kernel, r, i, j), scratch.data());
    }
    write_support(out, c, m);
    // Precedence: a failed stage, then unsupported, then not finite.
    out.status[c] =
        support::supported(m, r.analysis.thresholds) ? ZNA_CELL_VALUE : ZNA_CELL_UNSUPPORTED;

    bool queued = false;
    const auto take = [&](const double* slopes) {
      // The operator is the queue's once taken: its noise scale comes first.
      if (noise != nullptr) out.noise_scaled[c] = (*noise)(slopes, norms.data());
      queued = queue.take(c, slopes, write);
      return queued;
    };
    const int failed_stage = evaluate(x.get(), w.get(), c, take);
    if (failed_stage != 0) {
      out.status[c] = -failed_stage;
      values.clear(c);
      clear_noise_scaled(values, out, c);
    } else if (!queued) {
      settle(values, out, c);
    }
  }
  queue.flush(write);
}

// The systemic summary of the request's kind, as the drivers call it, with
// the plan's block summary of that kind.
template <class Run>
void with_summary(const Request& r, const systemic::TraitBlocks& traits,
                  const systemic::BandBlocks& bands, const systemic::AlleleBlocks& alleles,
                  const Run& run) {
  const double* data = r.analysis.data;
  const int n = r.analysis.n_ind;
  const int n_col = r.analysis.n_col;
  switch (r.analysis.kind) {
    case Kind::quantitative:
      run([=](const double* s) { return zonaris::systemic::quantitative(data, n, n_col, s); },
          traits);
      break;
    case Kind::dominant:
      run([=](const double* s) { return zonaris::systemic::dominant(data, n, n_col, s); }, bands);
      break;
    default: {
      const int* n_alleles = r.analysis.n_alleles;
      const int total = core::total_alleles(n_col, n_alleles);
      // Compact genotypes have no doubles for a cell alone: the map refuses
      // for memory before a cell could need them (see compact_ready).
      run(
          [=](const double* s) -> double* {
            if (data == nullptr) return nullptr;
            return zonaris::systemic::codominant(data, n, n_col, total, n_alleles, s);
          },
          alleles);
    }
  }
}

// The single variable of the request, writing into `out`.
template <class Run>
void with_variable(const Request& r, const zna_surfaces& out, const Run& run) {
  const int n = r.analysis.n_ind;
  const core::Surface chosen{out.magnitude, out.angle};
  // The core numbers columns from 1.
  const int v = r.analysis.selection.variable + 1;
  const double* data = r.analysis.data;
  switch (r.analysis.kind) {
    case Kind::quantitative: run(core::Trait(chosen, core::column(data, n, v), n)); break;
    case Kind::dominant:
      run(core::BandStates(chosen, core::Surface{out.magnitude_absent, out.angle_absent},
                           core::column(data, n, v), n));
      break;
    case Kind::codominant: {
      const genotypes::HeldLocus locus(r.analysis, v - 1);
      run(core::AlleleCount(chosen, locus.columns(), n, r.analysis.selection.allele));
    }
  }
}

// Compact genotypes are summed only in blocks over their lists, so a
// shortage of memory for those is a refusal where the doubles would fall
// back on cells alone.
void compact_ready(const Request& r, bool ready) {
  if (!ready && r.analysis.genotypes != nullptr) throw std::bad_alloc();
}

// What one tile reads from the plan.
struct Shared {
  const double* raw_design;
  const blocks::Kernels& kernels;
  const systemic::TraitBlocks& traits;
  const systemic::BandBlocks& bands;
  const systemic::AlleleBlocks& alleles;
  const NoiseScale* noise;  // when the noise-scaled magnitude is asked for
  const Pass* pass;         // in passes over blocks of loci; NULL in a single pass
};

template <class Kernel>
void map_with_kernel(const Request& r, const Shared& shared, const zna_surfaces& out, Index first,
                     Index last, const Kernel& kernel) {
  const int n = r.analysis.n_ind;
  const double* coords = r.analysis.coords;
  const double* gx = r.grid.grid_x;
  const double* gy = r.grid.grid_y;
  const auto centred = [=](int i, int j) {
    return Owned(regression::design_centred(coords, n, gx[i], gy[j]));
  };
  if (r.analysis.selection.single) {
    // Every single-variable driver centres X on the grid point.
    with_variable(r, out, [&](const auto& variable) {
      using Variable = std::decay_t<decltype(variable)>;
      const core::VariableBlocks<Variable> summary{variable, shared.kernels.cells};
      core::CellBlocks<core::VariableBlocks<Variable>> queue(summary, n > 0, shared.kernels, n);
      map_range(
          r, out, first, last, shared.noise, centred, kernel,
          [&](const double* x, const double* w, Index c, const auto& take) {
            return core::variable_cell(x, w, n, variable, c, take);
          },
          queue, [&](Index c, const double* values) { variable.write(c, values); });
    });
    return;
  }
  with_summary(
      r, shared.traits, shared.bands, shared.alleles, [&](const auto& summary, const auto& made) {
        // This tile's own scratch over the plan's compact copy.
        using BlockSummary = std::decay_t<decltype(made)>;
        BlockSummary blocks;
        const bool shares = blocks.share(made);
        const auto evaluate = [&](const double* x, const double* w, Index c, const auto& take) {
          return core::systemic_cell(x, w, n, summary, out.magnitude[c], out.angle[c], take);
        };
        const auto write = [&](Index c, const double* pair) {
          out.magnitude[c] = pair[0];
          out.angle[c] = pair[1];
        };
        const auto walk = [&](auto& queue, const auto& evaluate_cell) {
          if (r.options.dist != nullptr) {
            // The distance drivers fit one uncentred X for the whole grid.
            const double* raw_design = shared.raw_design;
            map_range(
                r, out, first, last, shared.noise, [=](int, int) { return Borrowed{raw_design}; },
                kernel, evaluate_cell, queue, write);
          } else {
            map_range(r, out, first, last, shared.noise, centred, kernel, evaluate_cell, queue,
                      write);
          }
        };
        if constexpr (std::is_same_v<BlockSummary, systemic::AlleleBlocks>) {
          if (shared.pass != nullptr) {
            PassQueue queue(blocks, shares, shared.kernels, n, out, *shared.pass);
            // Sums carried from pass to pass have no cell-by-cell fallback,
            // and a cell failing in one pass but not another would carry
            // nothing: either shortage of memory fails the map.
            if (!queue.ready()) throw std::bad_alloc();
            walk(queue, [&](const double* x, const double* w, Index c, const auto& take) {
              if (evaluate(x, w, c, take) != 0) throw std::bad_alloc();
              return 0;
            });
            return;
          }
        }
        core::CellBlocks<BlockSummary> queue(blocks, shares, shared.kernels, n);
        compact_ready(r, queue.ready());
        walk(queue, evaluate);
      });
}

}  // namespace

Plan::Plan(const Request& request) : request_(request), kernels_(blocks::kernels()) {
  const Request& r = request;
  if (!r.analysis.selection.single) {
    if (r.options.dist != nullptr) {
      // Absent after a failed allocation: every cell then fails at stage 1,
      // as in the driver.
      raw_design_ = regression::design_raw(r.analysis.coords, r.analysis.n_ind);
    }
    // The compact copy, once for all tiles; a false make leaves the tiles
    // summarising cell by cell.
    const int n = r.analysis.n_ind;
    const int n_col = r.analysis.n_col;
    switch (r.analysis.kind) {
      case Kind::quantitative: traits_.make(r.analysis.data, n, n_col, kernels_); break;
      case Kind::dominant: bands_.make(r.analysis.data, n, n_col, kernels_); break;
      default: {
        loci_ = std::make_unique<genotypes::LociBlocks>(widen(n), r.analysis.n_alleles, n_col / 2,
                                                        r.memory);
        // In passes, each pass makes its own block's lists (start_pass).
        if (passes() == 1) make_lists(0, n_col / 2);
      }
    }
  }
  if (r.options.neighbours > 0) {
    sites_ = std::make_unique<bandwidth::Sites>(r.analysis.coords, r.analysis.n_ind);
  }
  if (r.noise_scaled) noise_ = std::make_unique<NoiseScale>(r.analysis);
}

Plan::~Plan() { std::free(raw_design_); }

int Plan::passes() const noexcept { return loci_ != nullptr ? loci_->count() : 1; }

void Plan::make_lists(std::int64_t first, std::int64_t count) {
  const Request& r = request_;
  blocks::CompactLists lists;
  compact_ready(
      r, genotypes::make_allele_lists(lists, r.analysis, first, count) &&
             alleles_.take(std::move(lists), r.analysis.n_ind,
                           core::total_alleles(r.analysis.n_col, r.analysis.n_alleles), kernels_));
}

void Plan::start_pass(int pass) {
  pass_ = pass;
  if (passes() == 1) return;
  // The last block's lists go before the next block's are made: the budget
  // holds one block at a time.
  alleles_.release();
  make_lists(loci_->first(pass), loci_->size(pass));
}

void Plan::map_cells(const zna_surfaces& out, std::int64_t first, std::int64_t last) const {
  const Request& r = request_;
  const Pass pass{pass_ == 0, pass_ == passes() - 1};
  // The noise scale is over every locus: it is taken once, in the last pass.
  const Shared shared{raw_design_,
                      kernels_,
                      traits_,
                      bands_,
                      alleles_,
                      pass.last ? noise_.get() : nullptr,
                      passes() > 1 ? &pass : nullptr};
  if (sites_ != nullptr) {
    const AdaptiveKernel kernel{r.analysis.coords, r.analysis.n_ind, r.grid.grid_x,
                                r.grid.grid_y,     sites_.get(),     r.options.neighbours};
    map_with_kernel(r, shared, out, first, last, kernel);
  } else if (r.options.dist != nullptr) {
    const core::DistanceKernel kernel{r.options.dist, r.analysis.n_ind, r.grid.n_x,
                                      r.options.bandwidth};
    map_with_kernel(r, shared, out, first, last, kernel);
  } else {
    const core::GaussianKernel kernel{r.analysis.coords, r.analysis.n_ind, r.grid.grid_x,
                                      r.grid.grid_y, r.options.bandwidth};
    map_with_kernel(r, shared, out, first, last, kernel);
  }
}

}  // namespace zonaris::analysis::surfaces
