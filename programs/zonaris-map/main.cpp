// zonaris-map: reads a table of georeferenced samples, computes a wombling
// surface over a grid with the zonaris library and writes tables, rasters
// and a map picture. Every input is checked before anything is written.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>

#include "analysis/analysis.hpp"
#include "analysis/bandwidth_hint.hpp"
#include "analysis/estimate.hpp"
#include "analysis/min_support.hpp"
#include "analysis/selection.hpp"
#include "distributed/distributed_map.hpp"
#include "distributed/session.hpp"
#include "errors.hpp"
#include "geo/coordinates.hpp"
#include "grid/grid.hpp"
#include "grid/mask.hpp"
#include "grid/polygon_mask.hpp"
#include "input/csv_table.hpp"
#include "input/distances.hpp"
#include "input/genotype_file.hpp"
#include "input/samples.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "output/interrupts.hpp"
#include "output/outputs.hpp"
#include "output/picture.hpp"
#include "output/run_folder.hpp"
#include "output/run_manifest.hpp"
#include "progress.hpp"
#include "zonaris.h"

namespace zmap {

namespace {

void announce(bool quiet, const std::vector<std::string>& written) {
  if (quiet) return;
  for (const auto& path : written) std::printf("%s\n", path.c_str());
}

// Missing traits drop out of the slope sums, which weighs them as zeros: on
// traits far from zero that paints gradients around every gap.
void note_missing_traits(const SampleOptions& o, const Samples& s) {
  if (s.kind != Kind::quantitative || o.centre) return;
  for (std::size_t v = 0; v < s.missing_values.size(); ++v) {
    if (s.missing_values[v] == 0) continue;
    std::fprintf(stderr,
                 "zonaris-map: note: trait '%s' has %d missing value%s; the library leaves them "
                 "out of the local slope sums, which weighs them as 0. Pass --centre to weigh "
                 "them as the trait's mean instead.\n",
                 s.variable_names[v].c_str(), s.missing_values[v],
                 s.missing_values[v] == 1 ? "" : "s");
  }
}

// A table holds coordinates and data; a genotype file is joined with its
// coordinates table, and what that leaves out is said.
Samples read_sample_file(const Options& o) {
  if (o.format == InputFormat::table) {
    return read_samples(read_csv(o.table, o.separator), o.samples);
  }
  GenotypeInput in = read_genotype_file(o.genotypes);
  for (const std::string& note : in.notes) {
    std::fprintf(stderr, "zonaris-map: note: %s\n", note.c_str());
  }
  return std::move(in.samples);
}

// Every file the run reads, which a clean-up of --out must never remove.
std::vector<std::string> input_files(const Options& o) {
  std::vector<std::string> files{o.table, o.mask, o.distances};
  if (o.format == InputFormat::plink) {
    const PlinkPaths plink = plink_paths(o.table);
    files.insert(files.end(), {plink.bed, plink.bim, plink.fam});
  }
  if (o.format != InputFormat::table) files.push_back(o.genotypes.coordinates);
  return files;
}

// Cells of the first surface (all surfaces of a run share their statuses)
// that the mask admits but that get no value, said in one line each.
void note_cells_without_value(const Surface& s, const SupportThresholds& thresholds) {
  std::size_t admitted = 0, unsupported = 0, not_finite = 0;
  for (const int status : s.status) {
    admitted += status != status_masked ? 1u : 0u;
    unsupported += status == status_unsupported ? 1u : 0u;
    not_finite += status == status_not_finite ? 1u : 0u;
  }
  if (unsupported > 0) {
    std::fprintf(stderr,
                 "zonaris-map: note: %zu of %zu cells are unsupported (%s) and have no value; "
                 "--min-support sets the thresholds\n",
                 unsupported, admitted, describe_thresholds(thresholds).c_str());
  }
  if (not_finite > 0) {
    std::fprintf(stderr,
                 "zonaris-map: note: %zu of %zu cells have a value that is not finite "
                 "(an overflow) and are left without one\n",
                 not_finite, admitted);
  }
}

int run(const Options& o, InterruptGuard& guard, Session& session) {
  const auto start = std::chrono::steady_clock::now();
  RunManifest manifest;
  manifest.program_version = ZONARIS_VERSION_STRING;
  manifest.parameters = o.given;
  manifest.execution.threads = o.threads;
  manifest.execution.processes = session.size();
  manifest.execution.start = utc_now();
  // Repairs what an interrupted earlier run left before anything is read, so
  // that the folder is whole again even when this run fails.
  RunFolder folder(o.output.directory, &guard);
  if (!o.estimate) {  // which writes nothing, not even a repair
    folder.repair_if_present();
    for (const std::string& input : input_files(o)) folder.protect_input(input);
  }

  Samples samples = read_sample_file(o);
  const Georeference geo = georeference(samples, o.coordinates);
  manifest.coordinates = coordinates_record(geo);
  Analysis analysis = choose_analysis(samples, o.selection);
  const Grid grid = make_grid(samples, o.grid);
  const std::vector<double> mask = is_polygon_layer_file(o.mask)
                                       ? polygon_mask(o.mask, grid, output_crs(geo))
                                       : make_mask(o.mask, grid, samples, o.separator);
  if (o.grid_only) {
    write_grid_only(folder, grid, mask);
    announce(o.quiet, folder.commit(manifest));
    return 0;
  }

  if (!o.bandwidth) usage_error(bandwidth_hint(samples));
  if (!std::isfinite(*o.bandwidth) || *o.bandwidth <= 0.0) {
    usage_error("--bandwidth must be a positive number");
  }
  analysis.bandwidth = *o.bandwidth;
  analysis.support = o.min_support;
  analysis.support_surfaces = o.support_surfaces;
  analysis.distance_scale = o.distance_scale;
  note_missing_traits(o.samples, samples);
  std::vector<double> dist;
  if (analysis.distance_based) {
    dist = read_distances(o.distances, grid, mask, samples.n_ind, o.separator);
  }

  const AnalysisInputs inputs{samples, grid, mask, analysis.distance_based ? &dist : nullptr};
  if (o.estimate) {
    const double reading =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fputs(
        describe(estimate_run(inputs, analysis, o.tile_side, o.threads, reading), analysis).c_str(),
        stdout);
    return 0;
  }
  ProgressBar bar(!o.quiet);
  std::vector<Surface> surfaces =
      compute_on_all_ranks(session, inputs, analysis, o.tile_side, o.threads,
                           [&](std::size_t done, std::size_t total) { bar.update(done, total); });
  bar.finish();
  note_cells_without_value(surfaces.front(), analysis.support);
  apply_slope_unit(surfaces, geo);

  BandwidthRecord bandwidth;
  bandwidth.value = analysis.bandwidth;
  manifest.bandwidth = bandwidth;
  manifest.status_counts = status_counts(surfaces);
  std::string subtitle = "bandwidth " + format_number(analysis.bandwidth);
  if (geo.crs) subtitle += " " + geo.map_unit + ", " + geo.crs->name;
  write_surfaces(folder, o.output, grid, surfaces, samples, subtitle, output_crs(geo));
  announce(o.quiet, folder.commit(manifest));
  return 0;
}

}  // namespace

}  // namespace zmap

namespace {

int run_and_report(const zmap::Options& options, zmap::InterruptGuard& guard,
                   zmap::Session& session) {
  try {
    return zmap::run(options, guard, session);
  } catch (const zmap::Failure& f) {
    std::fprintf(stderr, "zonaris-map: %s\n", f.what());
    return static_cast<int>(f.code());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zonaris-map: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zonaris-map: internal error: %s\n", e.what());
  }
  return static_cast<int>(zmap::ExitCode::internal);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any other thread starts (MPI's among them), so that every thread
  // inherits the blocked interrupts.
  zmap::InterruptGuard guard;
  // Under mpirun every rank starts here; only the leader reads the command
  // line and the input, the others compute what it hands them.
  zmap::Session session(argc, argv);
  if (!session.leader()) return zmap::serve(session);
  zmap::Options options;
  if (const auto stop = zmap::parse_options(argc, argv, options)) return *stop;
  const int code = run_and_report(options, guard, session);
  zmap::release_drawing_caches();
  return code;
}
