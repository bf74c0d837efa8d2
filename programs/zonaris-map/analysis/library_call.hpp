// One call of the analysis library for an analysis of ours: its structs,
// filled from the samples, the grid, the mask and the analysis, and pointing
// into the caller's surfaces, which the call writes in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/analysis.hpp"
#include "zonaris_analysis.h"

namespace zmap {

// The samples as the library reads them; they point into `s`.
zna_samples library_samples(const Samples& s);

// What the analysis maps as the library reads it: every variable, or one.
zna_selection library_selection(const Analysis& a);

// The support thresholds as the library reads them.
zna_support_thresholds library_thresholds(const SupportThresholds& t);

// The map options of the analysis, pointing to `selection` and `thresholds`
// (and into `in`), which must outlive them.
zna_map_options library_options(const AnalysisInputs& in, const Analysis& a,
                                const zna_selection& selection,
                                const zna_support_thresholds& thresholds);

// Run options on `threads` threads that report to `progress` (which must
// outlive the call); tile_cells 0 keeps the library's default; the carrier
// lists within memory_bytes (0: no limit).
zna_run_options library_run(unsigned threads, int tile_cells, const ProgressSink& progress,
                            std::size_t memory_bytes = 0);

// A failed library call as our exception: out of memory, refused input, or an
// internal error with the library's message.
[[noreturn]] void library_failure(int status, const zna_error& error);

// Everything zna_map and zna_permutation_test read for one analysis. The
// structs point into each other and into `surfaces`, so the object stays put.
class LibraryCall {
 public:
  LibraryCall(const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
              const ProgressSink& progress, std::vector<Surface>& surfaces);
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;

  // Copies the statuses the call wrote into every surface (and the support
  // measures of the first into the others).
  void finish();

  zna_samples samples;
  zna_grid grid;
  zna_selection selection;
  zna_support_thresholds thresholds;
  zna_map_options options;
  zna_run_options run;
  zna_surfaces outputs;

 private:
  std::vector<Surface>& surfaces_;
  std::vector<std::int32_t> status_;
  bool support_ = false;
};

}  // namespace zmap
