// What a run would take, said before it runs (--estimate): the size of its
// work, its peak memory and its time, from a short calibration on a few cells
// through the analysis library.
#pragma once

#include <cstddef>
#include <string>

#include "analysis/analysis.hpp"

namespace zmap {

struct Estimate {
  int individuals = 0;
  std::size_t variables = 0;     // traits or loci
  std::size_t allele_slots = 0;  // codominant: the alleles of every locus
  int n_x = 0;
  int n_y = 0;
  std::size_t admitted = 0;  // cells the mask admits: the cells computed
  long long permutations = 0;
  unsigned threads = 1;
  std::size_t peak_bytes = 0;  // the process's peak resident memory
  double reading_seconds = 0.0;
  std::size_t calibration_cells = 0;
  double seconds_per_cell = 0.0;         // wall time per admitted cell on `threads`
  double thread_seconds_per_cell = 0.0;  // what a cell costs the thread computing it
  double mapping_seconds = 0.0;
  double total_seconds() const { return reading_seconds + mapping_seconds; }
};

// Maps a few admitted cells spread over the grid, exactly as the run would
// (same analysis, threads and surfaces), and scales what they cost the
// threads to every admitted cell, spread over the threads. The calibration
// doubles its cells until the last doubling took a quarter of a second more
// or another would pass a tenth of the admitted cells. The time assumes that
// the threads have their cores to themselves. The peak is the process's own
// peak resident memory after the calibration, which has made the run's
// allocations: the table, the samples and the surfaces.
// `reading_seconds` is the time the run spent before mapping.
Estimate estimate_run(const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
                      double reading_seconds);

// The estimate as "name: value" lines for people and scripts.
std::string describe(const Estimate& e, const Analysis& a);

}  // namespace zmap
