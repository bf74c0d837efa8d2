// The long table of a surface: one row per grid cell, with its status in a
// column of its own so that result codes never pass for magnitudes.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"
#include "output/run_folder.hpp"

namespace zmap {

// Columns i, j, x, y, magnitude, angle, status (then n_eff, sites_eff, rcond
// with the local support, and p, p_fwer, q for a tested surface), cells in
// cell-index order (i fastest). magnitude and angle are NA where status is not 0; values are
// written with the shortest text that reads back to the same double. The rows
// are formatted on up to `threads` threads; the bytes are the same for any number.
void write_surface_csv(RunFolder& out, const std::string& name, const Grid& grid,
                       const Surface& surface, unsigned threads);

// Columns i, j, x, y, mask: the grid and mask of a run, to build a distance
// file or an edited mask file from; formatted like write_surface_csv.
void write_grid_csv(RunFolder& out, const std::string& name, const Grid& grid,
                    const std::vector<double>& mask, unsigned threads);

}  // namespace zmap
