// zonaris-map over the ranks of a session: the leader's side of each job and
// the loop the other ranks run instead of the program.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "analysis/analysis.hpp"
#include "distributed/session.hpp"

namespace zmap {

// What a job asks of the ranks; the first value of every job.
enum class JobKind : int {
  map = 1,  // bands of the grid (distributed/bands.hpp)
};

// Leader: the surfaces of compute() (same arguments, same bits), computed in
// bands on every rank of the session; alone, compute() itself.
std::vector<Surface> compute_on_all_ranks(
    Session& session, const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
    const std::function<void(std::size_t, std::size_t)>& progress);

// Every rank but the leader: computes the units of each job the leader sends
// until it ends the run. Returns the process's exit code.
int serve(Session& session);

}  // namespace zmap
