// zonaris-map over the ranks of a session: the leader's side of each job and
// the loop the other ranks run instead of the program.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/kernel_choice.hpp"
#include "analysis/significance.hpp"
#include "distributed/session.hpp"

namespace zmap {

// What a job asks of the ranks; the first value of every job.
enum class JobKind : int {
  map = 1,          // bands of the grid (distributed/bands.hpp)
  permutation = 2,  // bands of the grid, tested (distributed/permutation_job.hpp)
  kernel = 3,       // points of the kernel search's scan (distributed/kernel_job.hpp)
};

// Leader: the surfaces of compute() (same arguments, same bits), computed in
// bands on every rank of the session; alone, compute() itself.
std::vector<Surface> compute_on_all_ranks(
    Session& session, const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
    const std::function<void(std::size_t, std::size_t)>& progress);

// Leader: the kernel choose_kernel() chooses (same arguments, same bits),
// the points of its first scan scored on every rank; alone, that function
// itself.
KernelChoice choose_on_all_ranks(Session& session, const Samples& samples, const Analysis& a,
                                 const KernelRequest& request, unsigned threads,
                                 const ProgressSink& progress);

// Leader: the surfaces and the test of compute_with_test() (same arguments,
// same bits), the grid tested in bands on every rank; alone, that function
// itself.
std::vector<Surface> test_on_all_ranks(Session& session, const AnalysisInputs& in,
                                       const Analysis& a, const PermutationOptions& test,
                                       const std::vector<int>* strata, int tile_side,
                                       unsigned threads, const ProgressSink& progress,
                                       NullDistribution& null);

// Every rank but the leader: computes the units of each job the leader sends
// until it ends the run. Returns the process's exit code.
int serve(Session& session);

}  // namespace zmap
