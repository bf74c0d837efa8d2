/*
 * Translates the program's samples, analysis, thresholds and grid into the structs the analysis
 * library takes, and its error statuses into exceptions. Many of these structs hold pointers into
 * the caller's objects, which must therefore stay alive and unresized until the library call is
 * over. LibraryCall gathers what one mapping call reads and writes; once that call has succeeded,
 * finish() hands the results the surfaces share to each of them.
 */
#include "analysis/library_call.hpp"

#include <new>

#include "errors.hpp"
#include "grid/library_grid.hpp"

namespace zmap {

zna_samples library_samples(const Samples& s) {
  zna_samples z;
  zna_samples_defaults(&z);
  z.kind = s.kind;
  z.n_ind = s.n_ind;
  z.n_col = s.n_col;
  z.coords = s.coords.data();
  // Only the form that matches the kind is set, genotypes or the data table; the other keeps the
  // library's default.
  if (s.kind == ZNA_CODOMINANT) {
    z.genotypes = s.genotypes.view(s.n_ind, s.n_alleles);
  } else {
    z.data = s.data.data();
  }
  // The readers code a missing observation as -1 and have refused every
  // real -1 unless --minus-one-as-missing was given.
  z.minus_one_as_missing = 1;
  return z;
}

zna_selection library_selection(const Analysis& a) {
  zna_selection z;
  zna_selection_defaults(&z);
  z.analysis = a.systemic ? ZNA_SYSTEMIC : ZNA_VARIABLE;
  z.variable = a.variable;
  z.allele = a.allele_code;
  return z;
}

zna_support_thresholds library_thresholds(const SupportThresholds& t) {
  zna_support_thresholds z;
  zna_support_thresholds_defaults(&z);
  z.min_sites_eff = t.sites;
  z.min_rcond = t.rcond;
  z.min_n_eff = t.n_eff;
  return z;
}

namespace {

int report_progress(void* user, long long done, long long total) {
  // `user` is the address library_run stored, so it must still point to a living ProgressSink
  // whenever the library reports.
  const auto& progress = *static_cast<const ProgressSink*>(user);
  progress(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
  // An interrupt ends the process from the interrupt guard's thread, so the
  // library is never asked to stop.
  return 1;
}

}  // namespace

zna_run_options library_run(unsigned threads, int tile_cells, const ProgressSink& progress,
                            std::size_t memory_bytes) {
  zna_run_options run;
  zna_run_options_defaults(&run);
  run.memory_bytes = memory_bytes;
  run.threads = static_cast<int>(threads);
  run.tile_cells = tile_cells;
  run.progress = report_progress;
  // Stores the address of `progress`, not a copy, so a temporary sink would dangle once the
  // caller's statement ends. The const cast away for the C interface is put back in
  // report_progress.
  run.progress_user = const_cast<void*>(static_cast<const void*>(&progress));
  return run;
}

// Does not return, and callers rely on that to skip their results. Memory comes first, so that
// running out of it surfaces as std::bad_alloc like any other failed allocation.
void library_failure(int status, const zna_error& error) {
  if (status == ZNA_ERR_NOMEM) throw std::bad_alloc();
  const std::string what = error.message[0] != '\0' ? error.message : zna_status_message(status);
  if (status == ZNA_ERR_DATA) input_error("the analysis library refused the samples: " + what);
  throw Failure(ExitCode::internal, "the analysis library failed: " + what);
}

zna_map_options library_options(const AnalysisInputs& in, const Analysis& a,
                                const zna_selection& selection,
                                const zna_support_thresholds& thresholds) {
  zna_map_options options;
  zna_map_options_defaults(&options);
  // The returned options point at `selection` and `thresholds`, so neither may be a temporary that
  // ends before the options are used.
  options.selection = &selection;
  options.bandwidth = a.neighbours > 0 ? 1.0 : a.bandwidth;  // not read with neighbours
  options.neighbours = a.neighbours;
  // `in.dist` is dereferenced only for a distance-based analysis, which must have it set.
  options.dist = a.distance_based ? in.dist->data() : nullptr;
  options.distance_scale = a.distance_scale;
  options.support = &thresholds;
  return options;
}

LibraryCall::LibraryCall(const AnalysisInputs& in, const Analysis& a, int tile_side,
                         unsigned threads, const ProgressSink& progress,
                         std::vector<Surface>& surfaces)
    : samples(library_samples(in.samples)), selection(library_selection(a)),
      thresholds(library_thresholds(a.support)),
      run(library_run(threads, tile_side * tile_side, progress, a.memory_bytes)),
      surfaces_(surfaces), status_(in.grid.cells()), support_(a.support_surfaces) {
  grid = library_grid(in.grid, in.mask.data());

  options = library_options(in, a, selection, thresholds);

  zna_surfaces_defaults(&outputs);
  // The library writes straight into the surfaces, so there must be at least one, its arrays
  // already sized to the grid.
  outputs.magnitude = surfaces[0].magnitude.data();
  outputs.angle = surfaces[0].angle.data();
  outputs.status = status_.data();
  outputs.noise_scaled = surfaces[0].noise_scaled.data();
  if (surfaces.size() == 2) {  // one dominant locus: band present, band absent
    outputs.magnitude_absent = surfaces[1].magnitude.data();
    outputs.angle_absent = surfaces[1].angle.data();
    outputs.noise_scaled_absent = surfaces[1].noise_scaled.data();
  }
  if (support_) {
    // The support measures are written once, into the first surface; finish() copies them to the
    // other.
    const std::size_t cells = in.grid.cells();
    surfaces[0].n_eff.resize(cells);
    surfaces[0].sites_eff.resize(cells);
    surfaces[0].rcond.resize(cells);
    outputs.n_eff = surfaces[0].n_eff.data();
    outputs.sites_eff = surfaces[0].sites_eff.data();
    outputs.rcond = surfaces[0].rcond.data();
  }
}

void LibraryCall::finish() {
  for (Surface& s : surfaces_) {
    // The library wrote the statuses to a buffer of this object, and assign converts them one by
    // one to the surface's element type. Until finish() runs, the surfaces lack them.
    s.status.assign(status_.begin(), status_.end());
    // The first surface is skipped by address, as it already holds the support measures.
    if (support_ && &s != &surfaces_[0]) {
      s.n_eff = surfaces_[0].n_eff;
      s.sites_eff = surfaces_[0].sites_eff;
      s.rcond = surfaces_[0].rcond;
    }
  }
}

}  // namespace zmap
