// What the writers of a run's outputs hold while they write, for the run's
// memory plan: each writer's buffers come and go in turn, on top of the
// surfaces.
#pragma once

#include <vector>

#include "analysis/memory_plan.hpp"
#include "grid/grid.hpp"
#include "output/outputs.hpp"

namespace zmap {

// Adds one passing part per writer of `options` over `grid` (the cells the
// mask admits drawn on the vector pictures), with `threads` formatting the
// tables.
void plan_writers(const OutputOptions& options, const Grid& grid, const std::vector<double>& mask,
                  unsigned threads, MemoryPlan& plan);

}  // namespace zmap
