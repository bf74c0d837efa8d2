// Shim of the permutation test: the surfaces through zna_map, then the engine
// over the cells that have a value.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/api/boundary_objects.hpp"
#include "analysis/api/kernel_operators.hpp"
#include "analysis/api/map.hpp"
#include "analysis/api/permutation_outputs.hpp"
#include "analysis/bandwidth/bandwidth.hpp"
#include "analysis/boundaries/leading_variables.hpp"
#include "analysis/boundaries/replicate_masses.hpp"
#include "analysis/permutation/concordance.hpp"
#include "analysis/permutation/engine.hpp"
#include "analysis/permutation/torus.hpp"

namespace {

namespace analysis = zonaris::analysis;
namespace permutation = zonaris::analysis::permutation;
using analysis::Refusal;
using analysis::api::firewall;
using analysis::api::init_options;
using analysis::api::read_options;
using analysis::api::require;

// The cells with a value, in cell order.
std::vector<permutation::Cell> family_of(const zna_grid& g, const int32_t* status) {
  // The x index runs fastest, so cell (i, j) has grid index i + n_x * j: with n_x = 4, cell (1, 2)
  // is 9. The product is widened first so that a large grid does not overflow int.
  std::vector<permutation::Cell> family;
  for (int j = 0; j < g.n_y; ++j) {
    for (int i = 0; i < g.n_x; ++i) {
      const long long c = i + static_cast<long long>(g.n_x) * j;
      if (status[c] == ZNA_CELL_VALUE) family.push_back({i, j});
    }
  }
  return family;
}

// NaN marks the cells that were not tested; write_outcome later overwrites just the tested ones.
void fill_nan(double* v, long long n) {
  for (long long e = 0; e < n; ++e) v[e] = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

extern "C" {

int zna_permutation_options_init(zna_permutation_options* given, size_t size) {
  zna_permutation_options full{};
  full.permutations = 999;
  full.seed = 1;
  full.cluster_z = 3.0;
  return init_options(given, size, full);
}

int zna_permutation_outputs_init(zna_permutation_outputs* given, size_t size) {
  zna_permutation_outputs full{};
  return init_options(given, size, full);
}

int zna_permutation_test(const zna_samples* samples, const zna_grid* grid,
                         const zna_map_options* options, const zna_permutation_options* permutation,
                         const zna_run_options* run, zna_surfaces* surfaces,
                         zna_permutation_outputs* outputs, zna_error* error) {
  return firewall(error, [&] {
    require(samples != nullptr, "samples", "NULL");
    require(grid != nullptr, "grid", "NULL");
    require(surfaces != nullptr, "surfaces", "NULL");
    require(outputs != nullptr, "outputs", "NULL");
    const zna_permutation_options po = read_options(permutation, "permutation");
    zna_permutation_outputs out = read_options(outputs, "outputs");
    require(po.permutations >= 1, "permutations", "must be 1 or more");
    require(out.p != nullptr, "p", "NULL");
    require(out.p_fwer != nullptr, "p_fwer", "NULL");
    require(out.q != nullptr, "q", "NULL");
    const bool concordance = po.null_model == ZNA_NULL_CONCORDANCE;
    require(concordance || po.null_model == ZNA_NULL_FREE, "null_model",
            "must be ZNA_NULL_FREE or ZNA_NULL_CONCORDANCE");
    require(!concordance || po.strata == nullptr, "strata",
            "restrict the free permutation only: set null_model to ZNA_NULL_FREE");
    const long long maxima_count = analysis::api::maxima_asked(out, po.permutations);
    const bool raising =
        out.largest_masses != nullptr || out.raised_cells != nullptr || out.boundaries != nullptr;
    zna_boundaries objects{};
    if (out.boundaries != nullptr) {
      objects = read_options(out.boundaries, "boundaries");
      analysis::api::check_boundary_outputs(objects);
    }
    require(!raising || std::isfinite(po.cluster_z), "cluster_z", "must be finite");

    // The surfaces, checked and mapped as zna_map does; its progress would
    // count cells, so only the permutations report.
    zna_run_options quiet = read_options(run, "run");
    quiet.progress = nullptr;
    const std::unique_ptr<analysis::api::Described> described = analysis::api::map_surfaces(
        samples, grid, options, &quiet, surfaces, "the permutation test");
    // Its band is the description's default, present: the statistic of a
    // dominant locus is its `magnitude` surface.
    const analysis::Description& d = **described;
    const zna_map_options o = read_options(options, "options");
    const zna_grid g = read_options(grid, "grid");
    const zna_surfaces maps = read_options(surfaces, "surfaces");
    const zna_run_options r = read_options(run, "run");

    const long long cells = static_cast<long long>(g.n_x) * g.n_y;
    fill_nan(out.p, cells);
    fill_nan(out.p_fwer, cells);
    fill_nan(out.q, cells);
    if (out.studentised != nullptr) fill_nan(out.studentised, cells);
    const std::vector<permutation::Cell> family = family_of(g, maps.status);
    if (family.empty()) throw Refusal(ZNA_ERR_DATA, "grid", "no cell has a value to test");

    const permutation::Shuffler shuffler = po.strata == nullptr
                                               ? permutation::Shuffler(d.n_ind)
                                               : permutation::Shuffler(d.n_ind, po.strata);
    const analysis::api::KernelOperators kernel(d, o, g);
    const permutation::OperatorSource& operators = *kernel;

    permutation::Settings settings;
    settings.seed = po.seed;
    settings.permutations = po.permutations;
    settings.threads = r.threads > 0
                           ? r.threads
                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    settings.tile_cells = r.tile_cells;
    settings.progress = r.progress;
    settings.progress_user = r.progress_user;
    settings.maxima = out.null_maxima;
    settings.maxima_count = maxima_count;
    std::unique_ptr<analysis::boundaries::ReplicateMasses> masses;
    if (raising) {
      std::vector<std::size_t> grid_cell;
      for (const permutation::Cell& c : family) {
        grid_cell.push_back(static_cast<std::size_t>(c.i) +
                            static_cast<std::size_t>(g.n_x) * static_cast<std::size_t>(c.j));
      }
      masses = std::make_unique<analysis::boundaries::ReplicateMasses>(
          g.n_x, g.n_y, std::move(grid_cell), po.cluster_z, out.largest_masses,
          analysis::boundaries::RaisedSink{out.raised_cells, out.raised_user});
      settings.observer = masses.get();
    }

    permutation::Outcome outcome;
    permutation::Status status = permutation::Status::ok;
    if (concordance) {
      require(static_cast<unsigned long long>(cells) <= permutation::kTorusMaxCells, "grid",
              "too many cells for the concordance null (at most 2^32 - 3)");
      const std::vector<int> blocks = permutation::blocks_of_loci(d, po.locus_blocks);
      analysis::run::Settings threads;
      threads.threads = settings.threads;
      const permutation::ConcordanceMaps fitted(d, operators, family, blocks, threads);
      const permutation::ConcordanceNull null(fitted, family, g.n_x, g.n_y, po.seed);
      status = permutation::run(null, family, settings, outcome);
    } else {
      status = permutation::run(d, shuffler, operators, family, settings, outcome);
    }
    switch (status) {
      case permutation::Status::ok: break;
      case permutation::Status::cancelled:
        throw Refusal(ZNA_ERR_CANCELLED, "progress", "cancelled by the progress callback");
      case permutation::Status::no_memory: throw std::bad_alloc();
      case permutation::Status::no_threads:
        throw Refusal(ZNA_ERR_THREADS, "threads", "worker threads could not be started");
    }
    std::vector<long long> tested(family.size());
    for (std::size_t e = 0; e < family.size(); ++e) {
      const long long c = family[e].i + static_cast<long long>(g.n_x) * family[e].j;
      // The free test's observed value must be the map's, bit for bit: the
      // permutations are compared with it. The concordance null tests the
      // sum of the loci's noise-scaled magnitudes instead.
      if (!concordance &&
          std::memcmp(&outcome.observed[e], &maps.magnitude[c], sizeof(double)) != 0) {
        throw Refusal(ZNA_ERR_INTERNAL, "", "the permutation statistic differs from the map", c);
      }
      tested[e] = c;
    }
    analysis::api::write_outcome(
        outcome, tested,
        concordance ? permutation::kTorusGeneratorName : permutation::kGeneratorName, out, outputs);
    if (out.boundaries != nullptr) {
      // The objects of the observed z, whether or not the caller kept it.
      std::vector<double> z(static_cast<std::size_t>(cells),
                            std::numeric_limits<double>::quiet_NaN());
      for (std::size_t e = 0; e < family.size(); ++e)
        z[static_cast<std::size_t>(tested[e])] = outcome.studentised[e];
      objects.cluster_z = po.cluster_z;
      objects.permutations = po.permutations;
      // The test's own map, as zna_boundary_objects would be handed it; the
      // caller's struct keeps its own pointers.
      zna_boundaries observed = objects;
      observed.magnitude = maps.magnitude;
      observed.angle = maps.angle;
      observed.doubled_angle = d.selection.single ? 1 : 0;
      observed.studentised = z.data();
      observed.p_fwer = out.p_fwer;
      observed.q = out.q;
      analysis::boundaries::Objects found = analysis::boundaries::describe_objects(
          analysis::api::tested_map(g, observed),
          analysis::boundaries::observed_groups(g.n_x, g.n_y, z.data(), po.cluster_z),
          masses->counts());
      analysis::boundaries::add_leading_variables(d, operators, g.n_x, found.cells,
                                                  found.objects.data());
      analysis::api::write_objects(found, cells, objects, out.boundaries);
    }
  });
}

}  // extern "C"
