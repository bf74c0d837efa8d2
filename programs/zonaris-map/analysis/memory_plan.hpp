// The run's peak memory, planned before its large allocations, and the
// refusal of a run that would not fit in the memory the machine has free:
// better a message at once than an out-of-memory kill an hour in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/significance.hpp"
#include "zonaris_analysis.h"

namespace zmap {

// One part of a plan, with the option that makes it smaller.
struct MemoryPart {
  std::string what;  // "the surfaces of 1000000 cells"
  std::size_t bytes = 0;
  std::string lowered_by;  // "--cells or --step"
};

// Bytes the process holds: resident now, and the most it has held so far.
std::size_t resident_bytes();
std::size_t peak_resident_bytes();

// What the run holds at its fullest: what the process holds now, the parts
// it keeps to the end (samples, surfaces), and the largest of the parts
// that come and go one after another (the library's working memory while it
// computes, each writer's buffers in turn).
struct MemoryPlan {
  std::size_t held = 0;         // resident now
  std::size_t peak_so_far = 0;  // reading's peak, already passed
  std::vector<MemoryPart> lasting;
  std::vector<MemoryPart> passing;
  // A codominant systemic map's carrier lists, within the library's working
  // memory (passing[library_part]), and the passes over blocks of loci that
  // hold them under --memory (fit_carrier_lists).
  std::size_t carrier_lists = 0;
  std::size_t library_part = 0;
  long long passes = 1;
  std::size_t all_carrier_lists = 0;  // in passes: every locus's lists
  std::size_t one_pass_bytes = 0;     // in passes: the --memory of a single pass

  // The planned peak: max(peak_so_far, held + lasting + the largest passing).
  std::size_t peak() const;
  // The part that weighs most at the peak, to name its option.
  const MemoryPart* largest() const;
};

// A plan starting from what the process holds now.
MemoryPlan plan_from_here();

// The surfaces of the analysis (with --support, with the test's p, p_fwer
// and q) and the library's working memory while it computes them (the
// compact copy of the data, each thread's blocks and, with permutations,
// each worker's tile of the test; with the concordance null, its blocks'
// maps).
void plan_computing(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
                    unsigned threads, MemoryPlan& plan);

// A codominant systemic map's carrier lists under a budget of memory_bytes
// for them (0: none), as the library holds them; none for other analyses.
std::optional<zna_map_passes> carrier_lists(const Samples& s, const Analysis& a,
                                            std::size_t memory_bytes);

// Fits the carrier lists in what `memory` bytes (--memory) leave beside the
// rest of the planned run: lowers the plan's lists to the largest pass's and
// records its passes; returns the lists' budget for the library (0: no
// limit). Refuses (exit 1) a --memory that leaves less than one locus's lists.
std::size_t fit_carrier_lists(const Samples& s, const Analysis& a, std::size_t memory,
                              MemoryPlan& plan);

// Refuses (exit 1) `what` ("the permutation test"), which holds every
// locus's lists at once, when the plan maps in passes, naming the --memory
// it needs.
void require_one_pass(const char* what, const MemoryPlan& plan);

// The same before the run is planned, from what the process holds now:
// refuses `what` when every locus's lists would not fit in `memory`.
void require_lists_fit(const char* what, const Samples& s, const Analysis& a, std::size_t memory);

// The default --memory: half of the smaller of the RAM and the control
// group's limit, shared among the `processes` a launcher started here.
std::size_t default_memory(int processes);

// Genotypes still to be read: two allele codes of a byte per individual and
// site, held to the end, and the growth of those codes while they are read.
void plan_genotypes(std::size_t individuals, std::size_t sites, MemoryPlan& plan);

// The memory free for this process: MemAvailable, the room under the
// control group's limit and under the address-space limit (ulimit -v),
// whichever is least. None when no limit can be read.
struct AvailableMemory {
  std::size_t bytes = 0;
  std::string source;  // "MemAvailable", "the control group's limit", "ulimit -v"
};
std::optional<AvailableMemory> available_memory();

// Refuses the run (exit 1) when its planned peak needs more than is
// available beyond what it holds now, naming the figure, the machine's
// available memory and the option that lowers the largest part.
void admit(const MemoryPlan& plan);

// "171.0 MiB", "2.31 GiB".
std::string bytes_text(std::size_t bytes);

}  // namespace zmap
