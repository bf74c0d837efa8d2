// What a run would take, said before it runs (--estimate): the size of its
// work, its peak memory and its time, from a short calibration on a few cells
// through the analysis library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/memory_plan.hpp"
#include "analysis/significance.hpp"

namespace zmap {

struct Estimate {
  int individuals = 0;
  std::size_t variables = 0;     // traits or loci
  std::size_t allele_slots = 0;  // codominant: the alleles of every locus
  // Codominant: the genotypes as held (a byte per allele copy, or a word),
  // as doubles would hold them, and the library's lists of their carriers
  // at most (every copy called).
  std::size_t genotype_bytes = 0;
  std::size_t genotype_double_bytes = 0;
  std::size_t carrier_list_bytes = 0;
  // The map's passes over blocks of loci under --memory, and the lists
  // each holds at most.
  long long passes = 1;
  std::size_t pass_list_bytes = 0;
  int n_x = 0;
  int n_y = 0;
  std::size_t admitted = 0;  // cells the mask admits: the cells computed
  long long permutations = 0;
  std::string null;  // with permutations: the test's null, as the summary names it
  unsigned threads = 1;
  std::size_t peak_bytes = 0;       // the run's planned peak, writers included
  std::size_t available_bytes = 0;  // what the machine has free beyond what the run holds
  std::string available_source;     // empty when unknown
  bool fits = true;                 // whether the run would be admitted
  double reading_seconds = 0.0;
  std::size_t calibration_cells = 0;
  double seconds_per_cell = 0.0;              // wall time per admitted cell on `threads`
  double permutation_seconds_per_cell = 0.0;  // what one permutation adds to it
  double thread_seconds_per_cell = 0.0;       // what a cell costs the thread computing it
  double mapping_seconds = 0.0;
  double total_seconds() const { return reading_seconds + mapping_seconds; }
};

// Maps a few admitted cells spread over the grid, exactly as the run would
// (same analysis, threads and surfaces), and scales what they cost the
// threads to every admitted cell, spread over the threads. The calibration
// doubles its cells until the last doubling took a quarter of a second more
// or another would pass a tenth of the admitted cells. The time assumes that
// the threads have their cores to themselves. The peak is the run's memory
// plan, the figure a run checks against the machine's available memory.
// `reading_seconds` is the time the run spent before mapping.
// With `test` (--permutations M), the calibration cells are also tested
// with a few permutations, and the run's time is the map's plus M times what
// one permutation added per cell; `strata` as the run's.
Estimate estimate_run(const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
                      double reading_seconds, const MemoryPlan& memory,
                      const PermutationOptions* test = nullptr,
                      const std::vector<int>* strata = nullptr);

// The estimate as "name: value" lines for people and scripts.
std::string describe(const Estimate& e, const Analysis& a);

}  // namespace zmap
