// Caller-supplied distances from every individual to every grid cell, for
// the distance-based analyses (resistance or travel distances, say).
#pragma once

#include <string>
#include <vector>

#include "grid/grid.hpp"

namespace zmap {

// Reads a CSV file with one row per grid cell: columns i and j (the 0-based
// cell indices, as in the output tables), then one column per individual in
// the order of the sample table. Every cell the mask admits must be listed;
// other cells may be left out. Distances are finite and not negative.
// Returns the library's layout: n_ind distances per cell, cells in
// cell-index order (unlisted cells hold NaN and are never read).
std::vector<double> read_distances(const std::string& path, const Grid& grid,
                                   const std::vector<double>& mask, int n_ind, char separator);

}  // namespace zmap
