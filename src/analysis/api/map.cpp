// Shims of the samples check and the gridded surfaces, and the defaults of
// their structs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/api/boundary.hpp"
#include "analysis/api/map.hpp"
#include "analysis/checks/checks.hpp"
#include "analysis/genotypes/panel.hpp"
#include "analysis/genotypes/passes.hpp"
#include "analysis/run/tiles.hpp"
#include "analysis/surfaces/map.hpp"
#include "blocks/blocks.hpp"

namespace {

namespace analysis = zonaris::analysis;
using analysis::Refusal;
using analysis::api::firewall;
using analysis::api::init_options;
using analysis::api::read_options;
using analysis::api::require;

bool finite_all(const double* v, long long n) {
  // A count of 0 runs no iteration, so an axis of length 0 passes even when its pointer is NULL.
  for (long long k = 0; k < n; ++k) {
    if (!std::isfinite(v[k])) return false;
  }
  return true;
}

// The caller's progress over a map in passes: each pass's cells after
// those of the passes before.
struct PassProgress {
  zna_progress_fn progress;
  void* user;
  long long before;
  long long total;

  static int relay(void* self, long long done, long long) {
    const auto* p = static_cast<const PassProgress*>(self);
    return p->progress(p->user, p->before + done, p->total);
  }
};

void check_options(const analysis::Description& d, const zna_map_options& o) {
  require(o.neighbours >= 0, "neighbours", "must be 0 (a fixed bandwidth) or at least 1");
  require(o.neighbours == 0 || o.dist == nullptr, "neighbours",
          "the adaptive kernel works on map distances, not with dist");
  require(o.neighbours > 0 || (std::isfinite(o.bandwidth) && o.bandwidth > 0.0), "bandwidth",
          "must be finite and positive");
  require(o.dist == nullptr || d.kind != analysis::Kind::quantitative, "dist",
          "quantitative data have no distance kernel");
  require(std::isfinite(o.distance_scale) && o.distance_scale >= 0.0, "distance_scale",
          "must be finite and zero (the bandwidth) or positive");
}

void check_grid(const zna_grid& g, const analysis::Description& d, const zna_map_options& o) {
  require(g.n_x >= 0, "n_x", "must not be negative");
  require(g.n_y >= 0, "n_y", "must not be negative");
  // Only the systemic distance maps never look at the grid's coordinates.
  if (!d.selection.single && o.dist != nullptr) return;
  require(g.n_x == 0 || g.grid_x != nullptr, "grid_x", "NULL");
  require(g.n_y == 0 || g.grid_y != nullptr, "grid_y", "NULL");
  require(finite_all(g.grid_x, g.n_x), "grid_x", "holds a value that is not finite");
  require(finite_all(g.grid_y, g.n_y), "grid_y", "holds a value that is not finite");
}

// Reads `count` values, one for each pair of individual and cell, and reports the position of the
// first bad one as the error's index.
void check_distances(const double* dist, long long count) {
  for (long long e = 0; e < count; ++e) {
    // Written as a negated >= so that NaN is caught too: a comparison with NaN is false, while
    // `dist[e] < 0.0` would let it through. Infinity passes the first test and needs its own.
    if (!(dist[e] >= 0.0) || std::isinf(dist[e])) {
      throw Refusal(ZNA_ERR_DATA, "dist", "dist: a distance is negative or not finite", e);
    }
  }
}

void check_surfaces(const zna_surfaces& out, const analysis::Description& d) {
  require(out.magnitude != nullptr, "magnitude", "NULL");
  require(out.angle != nullptr, "angle", "NULL");
  require(out.status != nullptr, "status", "NULL");
  if (d.selection.single && d.kind == analysis::Kind::dominant) {
    require(out.magnitude_absent != nullptr, "magnitude_absent",
            "NULL (a dominant locus has two surfaces)");
    require(out.angle_absent != nullptr, "angle_absent",
            "NULL (a dominant locus has two surfaces)");
  }
}

}  // namespace

namespace zonaris::analysis::api {

std::unique_ptr<Described> map_surfaces(const zna_samples* samples, const zna_grid* grid,
                                        const zna_map_options* options,
                                        const zna_run_options* run_options, zna_surfaces* outputs,
                                        const char* single_pass_for) {
  require(samples != nullptr, "samples", "NULL");
  require(grid != nullptr, "grid", "NULL");
  require(outputs != nullptr, "surfaces", "NULL");
  surfaces::Request r;
  r.options = read_options(options, "options");
  r.grid = read_options(grid, "grid");
  const zna_surfaces out = read_options(outputs, "surfaces");
  run::Settings settings = run::read_settings(run_options);
  // Tiles of whole blocks: the cells of a tile are summarised a block at a
  // time, and a tile ending inside a block would pay its pass twice.
  settings.align = zonaris::blocks::kernels().cells;

  const zna_selection selection = selection_of(r.options);
  auto described =
      std::make_unique<Described>(read_options(samples, "samples"), selection, &settings);
  check_options(**described, r.options);
  check_grid(r.grid, **described, r.options);
  check_surfaces(out, **described);
  described->set_thresholds(r.options.support);
  if (single_pass_for != nullptr)
    genotypes::require_single_pass(**described, settings.memory, single_pass_for);
  r.analysis = **described;
  r.noise_scaled = out.noise_scaled != nullptr;
  if (r.options.dist != nullptr) {
    check_distances(r.options.dist, static_cast<long long>(r.analysis.n_ind) * r.cells());
  }

  r.scale = r.options.dist != nullptr && r.options.distance_scale > 0.0 ? r.options.distance_scale
                                                                        : r.options.bandwidth;
  r.site = support::site_index(r.analysis.coords, r.analysis.n_ind, r.n_sites);
  if (r.options.neighbours > r.n_sites) {
    throw Refusal(ZNA_ERR_ARGUMENT, "neighbours",
                  "neighbours: " + std::to_string(r.options.neighbours) + " is more than the " +
                      std::to_string(r.n_sites) + " distinct sites");
  }

  r.memory = settings.memory;

  surfaces::Plan plan(r);
  const int passes = plan.passes();
  // Progress runs over every pass's cells.
  PassProgress progress{settings.progress, settings.progress_user, 0, passes * r.cells()};
  if (passes > 1 && settings.progress != nullptr) {
    settings.progress = PassProgress::relay;
    settings.progress_user = &progress;
  }
  for (int pass = 0; pass < passes; ++pass) {
    plan.start_pass(pass);
    progress.before = pass * r.cells();
    const bool finished = run::run_tiles(
        r.cells(), settings,
        [&](std::int64_t first, std::int64_t last) { plan.map_cells(out, first, last); });
    if (!finished)
      throw Refusal(ZNA_ERR_CANCELLED, "progress", "cancelled by the progress callback");
  }
  if (out.passes != nullptr) *out.passes = passes;
  return described;
}

}  // namespace zonaris::analysis::api

extern "C" {

int zna_samples_init(zna_samples* given, size_t size) {
  zna_samples full{};
  full.kind = ZNA_QUANTITATIVE;
  return init_options(given, size, full);
}

int zna_genotypes_init(zna_genotypes* given, size_t size) {
  zna_genotypes full{};
  full.layout = ZNA_GENOTYPES_BYTES;
  return init_options(given, size, full);
}

int zna_genotypes_numbers(const zna_genotypes* genotypes, int* numbers, zna_error* error) {
  return firewall(error, [&] {
    require(genotypes != nullptr, "genotypes", "NULL");
    require(numbers != nullptr, "numbers", "NULL");
    const zna_genotypes g = read_options(genotypes, "genotypes");
    require(g.layout == ZNA_GENOTYPES_BED2 || g.layout == ZNA_GENOTYPES_DOSAGE, "genotypes",
            "only ZNA_GENOTYPES_BED2 and ZNA_GENOTYPES_DOSAGE number their alleles");
    require(g.n_ind >= 1 && g.n_ind <= INT_MAX, "genotypes", "n_ind must be 1 .. INT_MAX");
    const analysis::genotypes::Panel panel(g, static_cast<int>(g.n_ind));
    for (std::int64_t l = 0; l < panel.loci(); ++l) {
      numbers[2 * l] = panel.a2_number(l);
      numbers[2 * l + 1] = panel.a1_number(l);
    }
  });
}

int zna_map_passes_of(int n_ind, const int* n_alleles, long long n_loci, size_t memory_bytes,
                      zna_map_passes* passes, zna_error* error) {
  return firewall(error, [&] {
    require(n_ind >= 1, "n_ind", "must be at least 1");
    require(n_loci >= 0, "n_loci", "must not be negative");
    require(n_loci == 0 || n_alleles != nullptr, "n_alleles", "NULL");
    require(passes != nullptr, "passes", "NULL");
    for (long long l = 0; l < n_loci; ++l) {
      require(n_alleles[l] >= 0, "n_alleles", "holds a negative count");
    }
    require(passes->size >= sizeof(size_t), "passes", "the size field must hold sizeof the struct");
    zna_map_passes out{};
    out.size = std::min(passes->size, sizeof out);
    const analysis::genotypes::LociBlocks blocks(n_ind, n_alleles, n_loci, memory_bytes);
    out.passes = blocks.count();
    out.largest_bytes = static_cast<size_t>(blocks.largest_bytes());
    out.total_bytes = static_cast<size_t>(blocks.total_bytes());
    std::memcpy(passes, &out, out.size);
  });
}

// The zeroed fields select the fixed kernel without dist. The bandwidth needs a value of its own,
// since check_options refuses 0 for that kernel.
int zna_map_options_init(zna_map_options* given, size_t size) {
  zna_map_options full{};
  full.analysis = ZNA_SYSTEMIC;
  full.bandwidth = 1.0;
  return init_options(given, size, full);
}

int zna_grid_init(zna_grid* given, size_t size) {
  zna_grid full{};
  return init_options(given, size, full);
}

int zna_surfaces_init(zna_surfaces* given, size_t size) {
  zna_surfaces full{};
  return init_options(given, size, full);
}

int zna_selection_init(zna_selection* given, size_t size) {
  zna_selection full{};
  full.analysis = ZNA_SYSTEMIC;
  return init_options(given, size, full);
}

int zna_check_samples(const zna_samples* samples, const zna_map_options* options,
                      zna_error* error) {
  return firewall(error, [&] {
    require(samples != nullptr, "samples", "NULL");
    const zna_samples s = read_options(samples, "samples");
    if (options == nullptr) {
      analysis::checks::check_samples(s, nullptr);
      return;
    }
    const zna_selection selection = analysis::api::selection_of(read_options(options, "options"));
    analysis::checks::check_samples(s, &selection);
  });
}

int zna_map(const zna_samples* samples, const zna_grid* grid, const zna_map_options* options,
            const zna_run_options* run, zna_surfaces* surfaces, zna_error* error) {
  return firewall(error,
                  [&] { analysis::api::map_surfaces(samples, grid, options, run, surfaces); });
}

}  // extern "C"
