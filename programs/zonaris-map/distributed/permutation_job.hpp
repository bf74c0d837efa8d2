// The permutation test as a job for every rank: the map's inputs and the
// test's options. Its units are bands of rows, each tested on its own: a
// cell's p and studentised statistic depend on the cell and the permutations
// alone, so a band holds its cells' exact values, and the leader combines
// the bands' maxima into the whole grid's family-wise and false-discovery
// values with the analysis library's own code.
#pragma once

#include <vector>

#include "analysis/significance.hpp"
#include "distributed/buffer.hpp"
#include "distributed/map_job.hpp"
#include "distributed/session.hpp"

namespace zmap {

struct PermutationJob {
  MapJob map;
  PermutationOptions test;  // permutations and seed; the rest stays with the leader
  std::vector<int> strata;  // empty: free permutation

  const std::vector<int>* strata_or_null() const { return strata.empty() ? nullptr : &strata; }
};

void put_permutation_job(const AnalysisInputs& in, const Analysis& a,
                         const PermutationOptions& test, const std::vector<int>* strata,
                         int tile_side, unsigned threads, Buffer& out);
PermutationJob take_permutation_job(Buffer& in);

// Every rank but the leader: the bands of the job the leader sent.
void serve_permutation(Session& session, Buffer& job);

}  // namespace zmap
