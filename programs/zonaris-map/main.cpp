// zonaris-map: reads a table of georeferenced samples, computes a wombling
// surface over a grid with the zonaris library and writes tables, rasters
// and a map picture. Every input is checked before anything is written.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>

#include "analysis/analysis.hpp"
#include "analysis/bandwidth_hint.hpp"
#include "analysis/cells_without_value.hpp"
#include "analysis/estimate.hpp"
#include "analysis/kernel_choice.hpp"
#include "analysis/memory_plan.hpp"
#include "analysis/min_support.hpp"
#include "analysis/selection.hpp"
#include "analysis/significance.hpp"
#include "distributed/bands.hpp"
#include "distributed/distributed_map.hpp"
#include "distributed/session.hpp"
#include "errors.hpp"
#include "geo/coordinates.hpp"
#include "grid/distances.hpp"
#include "grid/grid.hpp"
#include "grid/mask.hpp"
#include "grid/mask_calls.hpp"
#include "grid/polygon_mask.hpp"
#include "input/csv_table.hpp"
#include "input/genotype_file.hpp"
#include "input/genotype_size.hpp"
#include "input/samples.hpp"
#include "input/strata.hpp"
#include "notes.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "output/boundary_table.hpp"
#include "output/interrupts.hpp"
#include "output/map_units.hpp"
#include "output/monte_carlo_record.hpp"
#include "output/outputs.hpp"
#include "output/p_values.hpp"
#include "output/picture.hpp"
#include "output/report.hpp"
#include "output/run_folder.hpp"
#include "output/run_manifest.hpp"
#include "output/test_summary.hpp"
#include "output/writer_calls.hpp"
#include "output/writer_memory.hpp"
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
  if (s.kind != ZNA_QUANTITATIVE || o.centre) return;
  for (std::size_t v = 0; v < s.missing_values.size(); ++v) {
    if (s.missing_values[v] == 0) continue;
    tell_note("trait '%s' has %d missing value%s; the library leaves them out of the local "
              "slope sums, which weighs them as 0. Pass --centre to weigh them as the trait's "
              "mean instead.",
              s.variable_names[v].c_str(), s.missing_values[v],
              s.missing_values[v] == 1 ? "" : "s");
  }
}

// A table holds coordinates and data; a genotype file is joined with its
// coordinates table, and what that leaves out is said.
// The samples, and with --strata the permutation strata from the same table
// (the coordinates table for a genotype file).
Samples read_sample_file(const Options& o, std::vector<int>& strata) {
  if (o.format == InputFormat::table) {
    // A genotype table keeps the fields of its coordinates and strata only:
    // its genotypes are read again, row by row, into their codes.
    std::vector<std::string> kept;
    if (o.samples.kind == ZNA_CODOMINANT) {
      kept = {o.samples.x_column, o.samples.y_column, o.permutation.strata};
    }
    const CsvTable table = read_csv(o.table, o.separator, o.threads, kept);
    if (!o.permutation.strata.empty()) strata = read_strata(table, o.permutation.strata);
    return read_samples(table, o.samples);
  }
  GenotypeInput in = read_genotype_file(o.genotypes);
  for (const std::string& note : in.notes) {
    tell_note("%s", note.c_str());
  }
  if (!o.permutation.strata.empty()) {
    // The strata stand beside the positions, in the coordinates table.
    const CsvTable table = read_csv(o.genotypes.coordinates, o.genotypes.separator);
    strata = read_strata_of(table, o.genotypes.columns.id, o.permutation.strata, in.ids);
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

// The kernel of the run: as given, or chosen by the library's search over
// the samples (with a progress bar over the evaluations). A search whose
// best point lies at an end of its range stops the run.
std::optional<KernelChoice> settle_kernel(const Options& o, const Samples& samples,
                                          Analysis& analysis, Session& session) {
  const KernelRequest& kernel = *o.kernel;
  if (kernel.criterion == Criterion::given) {
    if (kernel.adaptive) require_neighbours_in_range(samples, kernel.neighbours);
    analysis.bandwidth = kernel.bandwidth;
    analysis.neighbours = kernel.neighbours;
    return std::nullopt;
  }
  ProgressBar bar(!o.quiet, "evaluations", 1000);
  KernelChoice choice =
      choose_on_all_ranks(session, samples, analysis, kernel, o.threads,
                          [&](std::size_t done, std::size_t total) { bar.update(done, total); });
  bar.finish();
  if (choice.outcome != ChoiceOutcome::optimum) {
    throw Failure(ExitCode::no_choice, no_choice_message(choice));
  }
  if (kernel.adaptive) {
    analysis.neighbours = static_cast<int>(choice.value);
  } else {
    analysis.bandwidth = choice.value;
  }
  if (!o.quiet) std::printf("%s\n", describe_choice(choice).c_str());
  const std::string warning = choice_warning(choice);
  if (!warning.empty()) tell_note("%s", warning.c_str());
  for (const std::string& note : choice_notes(choice)) tell_note("%s", note.c_str());
  return choice;
}

// What run.json says of the kernel: `bandwidth`, or `neighbours` for the
// adaptive kernel.
void record_kernel(RunManifest& manifest, const Analysis& analysis,
                   const std::optional<KernelChoice>& choice) {
  BandwidthRecord record;
  record.value = analysis.neighbours > 0 ? analysis.neighbours : analysis.bandwidth;
  if (choice) {
    record.criterion = criterion_name(choice->criterion);
    if (choice->criterion == Criterion::cv) record.leave_out = leave_out_name(choice->leave_out);
    const std::string warning = choice_warning(*choice);
    if (!warning.empty()) record.warning = warning;
  }
  (analysis.neighbours > 0 ? manifest.neighbours : manifest.bandwidth) = record;
}

// The title's note of the kernel and the test, after the surface's name.
std::string subtitle(const Analysis& analysis, const std::optional<KernelChoice>& choice,
                     const PermutationOptions& test, const Georeference& geo) {
  const std::string chosen =
      choice ? std::string("chosen by ") + criterion_name(choice->criterion) : "";
  std::string text;
  if (analysis.neighbours > 0) {
    text = std::to_string(analysis.neighbours) + " nearest sites (adaptive" +
           (choice ? ", " + chosen : "") + ")";
  } else {
    text =
        "bandwidth " + (choice ? rounded(analysis.bandwidth) : format_number(analysis.bandwidth));
    if (geo.crs) text += " " + geo.map_unit;
    if (choice) text += " (" + chosen + ")";
  }
  if (geo.crs) text += ", " + geo.crs->name;
  if (test.permutations > 0 && test.null == NullModel::concordance) {
    text += ", " + std::to_string(test.permutations) + " replicates of the concordance null";
  } else if (test.permutations > 0) {
    text += ", " + std::to_string(test.permutations) + " permutations";
  }
  return text;
}

// With m permutations no p falls below 1 / (m + 1), nor does any q or p_fwer.
void note_few_permutations(const PermutationOptions& test) {
  const double smallest = 1.0 / (static_cast<double>(test.permutations) + 1.0);
  if (smallest < test.alpha) return;
  tell_note("with %lld permutations no p can fall below %s, which is not below --alpha %s: no "
            "cell can be significant; give more permutations",
            test.permutations, rounded(smallest).c_str(), format_number(test.alpha).c_str());
}

// The units each rank computed, per job; a job shared out in several rounds
// (the kernel search) counts once.
std::vector<std::pair<std::string, std::vector<long long>>> units_by_job(const Session& session) {
  std::vector<std::pair<std::string, std::vector<long long>>> units;
  for (const Session::Share& share : session.shares()) {
    auto same = std::find_if(units.begin(), units.end(),
                             [&](const auto& entry) { return entry.first == share.job; });
    if (same == units.end()) {
      units.emplace_back(share.job, share.units_by_rank);
      continue;
    }
    for (std::size_t r = 0; r < share.units_by_rank.size(); ++r) {
      same->second[r] += share.units_by_rank[r];
    }
  }
  return units;
}

PermutationRecord permutation_record(const NullDistribution& null) {
  PermutationRecord r;
  r.m = null.permutations;
  r.seed = null.seed;
  if (!null.strata.empty()) r.strata = null.strata;
  r.null = null.null;
  r.blocks = null.blocks;
  r.block_bp = null.block_bp;
  r.generator = null.generator;
  r.global_p = null.global_p;
  r.alpha = null.alpha;
  r.tested_cells = null.tested_cells;
  r.observed_maximum = null.observed_maximum;
  return r;
}

int run(const Options& o, InterruptGuard& guard, Session& session) {
  const auto start = std::chrono::steady_clock::now();
  // Seconds since the last call (since the start at the first).
  auto lap_from = start;
  const auto lap = [&lap_from] {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - lap_from).count();
    lap_from = now;
    return seconds;
  };
  RunManifest manifest;
  manifest.program_version = ZONARIS_VERSION_STRING;
  manifest.parameters = o.given;
  manifest.execution.threads = o.threads;
  manifest.execution.processes = session.size();
  manifest.execution.start = utc_now();
  RunFolder folder(o.output.directory, &guard);
  folder.allow_overwrite(o.output.overwrite);
  // A folder that cannot take the outputs is said before hours of work.
  folder.check_folder();
  // Repairs what an interrupted earlier run left before anything is read, so
  // that the folder is whole again even when this run fails.
  if (!o.estimate) {  // which writes nothing, not even a repair
    folder.repair_if_present();
    for (const std::string& input : input_files(o)) folder.protect_input(input);
  }

  // A genotype file whose size is known from its header is refused before
  // its genotypes fill the memory.
  if (o.format != InputFormat::table) {
    if (const std::optional<GenotypeSize> size = genotype_size(o.genotypes)) {
      MemoryPlan plan = plan_from_here();
      plan_genotypes(size->individuals, size->sites, plan);
      admit(plan);
    }
  }
  std::vector<int> strata;
  Samples samples = read_sample_file(o, strata);
  const Georeference geo = georeference(samples, o.coordinates);
  manifest.coordinates = coordinates_record(geo);
  Analysis analysis = choose_analysis(samples, o.selection);
  const Grid grid = make_grid(samples, o.grid);
  const std::vector<double> mask =
      is_polygon_layer_file(o.mask)
          ? mask_calls().polygon_mask(o.mask, grid, output_crs(geo), o.output.planar_declared)
          : make_mask(o.mask, grid, samples, o.separator);
  const bool chosen = o.kernel && o.kernel->criterion != Criterion::given;
  const OutputPlan plan =
      o.grid_only
          ? plan_grid_only(grid)
          : plan_outputs(o.output, grid, label_surfaces(samples, analysis), o.support_surfaces,
                         o.permutation.permutations > 0, chosen, output_crs(geo));
  folder.check_names(plan.files, plan.least_bytes);
  if (o.grid_only) {
    write_grid_only(folder, grid, mask, o.threads);
    announce(o.quiet, folder.commit(manifest));
    return 0;
  }

  if (!o.kernel) usage_error(bandwidth_hint(samples, analysis.distance_based));
  analysis.support = o.min_support;
  analysis.support_surfaces = o.support_surfaces;
  analysis.distance_scale = o.distance_scale;
  note_missing_traits(o.samples, samples);
  PermutationOptions test = o.permutation;
  if (test.permutations > 0) test.null = chosen_null(test, analysis);
  if (test.block_bp > 0) test.locus_blocks = blocks_by_position(samples, test.block_bp);
  double reading = lap();
  // The default --memory caps the map's lists alone: a run that holds every
  // locus's lists at once (a bandwidth search, a permutation test) is left to
  // the memory admission below, which refuses it only when it does not fit.
  const bool holds_every_locus = chosen || test.permutations > 0;
  const std::size_t list_budget = o.memory_given || !holds_every_locus ? o.memory_bytes : 0;
  if (chosen && list_budget > 0) {
    require_lists_fit("the bandwidth search", samples, analysis, list_budget);
  }
  const std::optional<KernelChoice> choice = settle_kernel(o, samples, analysis, session);
  const double kernel_search = lap();
  std::vector<double> dist;
  if (analysis.distance_based) {
    dist = read_distances(o.distances, grid, mask, samples.n_ind, o.separator);
  }
  reading += lap();

  const AnalysisInputs inputs{samples, grid, mask, analysis.distance_based ? &dist : nullptr};
  // Everything read: the rest of the run's memory is planned, and a run that
  // would not fit is refused before it computes.
  MemoryPlan memory = plan_from_here();
  plan_computing(inputs, analysis, test, o.threads, memory);
  plan_writers(o.output, grid, mask, o.threads, memory);
  analysis.memory_bytes = fit_carrier_lists(samples, analysis, list_budget, memory);
  manifest.execution.passes = memory.passes;
  if (test.permutations > 0) require_one_pass("the permutation test", memory);
  if (memory.passes > 1 && !o.estimate) {
    tell_note("the carrier lists of the %zu loci (%s) do not fit in what --memory leaves them: "
              "the map runs in %lld passes over blocks of loci, with the same results",
              samples.n_alleles.size(), bytes_text(memory.all_carrier_lists).c_str(),
              memory.passes);
  }
  if (session.size() > 1 && test.permutations > 0 && test.null == NullModel::free) {
    // Under mpirun the leader gathers every band's maxima of the M
    // permutations, and lays them end to end for the combination.
    const std::size_t bands = plan_test_bands(grid, mask, session.size(), o.threads).size();
    memory.lasting.push_back(
        {"the maxima of " + std::to_string(bands) + " bands' tests",
         2 * sizeof(double) * bands * static_cast<std::size_t>(test.permutations),
         "fewer --permutations, or fewer ranks"});
  }
  if (o.estimate) {
    std::fputs(
        describe(estimate_run(inputs, analysis, o.tile_side, o.threads, reading + kernel_search,
                              memory, &test, strata.empty() ? nullptr : &strata),
                 analysis)
            .c_str(),
        stdout);
    std::printf("output folder: %s, checked: it can take the run's %zu files\n",
                o.output.directory.c_str(), plan.files.size() + 1);
    return 0;
  }
  admit(memory);
  std::vector<Surface> surfaces;
  NullDistribution null;
  if (test.permutations > 0) {
    note_few_permutations(test);
    ProgressBar bar(!o.quiet, "permutation passes");
    surfaces = test_on_all_ranks(
        session, inputs, analysis, test, strata.empty() ? nullptr : &strata, o.tile_side, o.threads,
        [&](std::size_t done, std::size_t total) { bar.update(done, total); }, null);
  } else {
    ProgressBar bar(!o.quiet);
    surfaces =
        compute_on_all_ranks(session, inputs, analysis, o.tile_side, o.threads,
                             [&](std::size_t done, std::size_t total) { bar.update(done, total); });
  }
  const double computing = lap();
  note_cells_without_value(surfaces.front(), analysis.support);
  apply_slope_unit(surfaces, geo);
  if (test.permutations > 0) {
    apply_slope_unit(null.boundaries, geo);
    measure_ridge_lengths(grid, surfaces.front(), null.boundaries);
  }

  record_kernel(manifest, analysis, choice);
  manifest.status_counts = status_counts(surfaces);
  OutputOptions output = o.output;
  output.picture.alpha = test.alpha;
  auto pictures = write_surfaces(folder, output, grid, surfaces, samples,
                                 subtitle(analysis, choice, test, geo), o.threads, output_crs(geo),
                                 &geo, test.permutations > 0 ? &null.boundaries : nullptr);
  if (choice) write_kernel_choice(folder, output, *choice);
  if (test.permutations > 0) {
    write_null_distribution(folder, output, null);
    manifest.permutations = permutation_record(null);
    manifest.permutations->monte_carlo = monte_carlo_record(null, surfaces.front());
    manifest.permutations->q_cells = cells_below(surfaces.front().q, test.alpha);
    write_boundaries_csv(folder, boundaries_table_name(surfaces.front().name), null.boundaries);
    manifest.boundaries = boundaries_record(null.boundaries);
  }
  if (output.report) {
    write_report(folder,
                 {surfaces.front().description + ", " + subtitle(analysis, choice, test, geo),
                  &manifest, &surfaces, test.permutations > 0 ? &null.boundaries : nullptr,
                  told_notes(), std::move(pictures)});
  }
  manifest.execution.units = units_by_job(session);
  manifest.execution.seconds = {{"reading", reading},
                                {"kernel_search", kernel_search},
                                {"computing", computing},
                                {"writing", lap()}};
  announce(o.quiet, folder.commit(manifest));
  if (!o.quiet && manifest.permutations) {
    std::fputs(test_summary(*manifest.permutations).c_str(), stdout);
    std::fputs(boundary_summary(null.boundaries).c_str(), stdout);
  }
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
  zmap::release_drawing_caches_if_loaded();
  return code;
}
