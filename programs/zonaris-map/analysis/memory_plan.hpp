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
