// The map as a job for every rank: the inputs a rank needs to compute any
// part of the grid, as the leader read them, sent bit for bit.
#pragma once

#include <vector>

#include "analysis/analysis.hpp"
#include "distributed/buffer.hpp"
#include "grid/grid.hpp"
#include "input/samples.hpp"

namespace zmap {

struct MapJob {
  Samples samples;
  Grid grid;
  std::vector<double> mask;
  std::vector<double> dist;  // empty unless the analysis is distance-based
  Analysis analysis;
  int tile_side = 0;
  unsigned threads = 0;  // per rank, as the leader resolved --threads

  AnalysisInputs inputs() const {
    return {samples, grid, mask, analysis.distance_based ? &dist : nullptr};
  }
};

// The samples bit for bit: every job sends them.
void put_samples(const Samples& samples, Buffer& out);
Samples take_samples(Buffer& in);

void put_map_job(const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
                 Buffer& out);
MapJob take_map_job(Buffer& in);

}  // namespace zmap
