// Which grid cells are computed: the library evaluates a cell only where the
// mask holds exactly 1.0, and every other cell is left blank in the outputs.
#pragma once

#include <string>
#include <vector>

#include "grid/grid.hpp"
#include "input/samples.hpp"

namespace zmap {

// `choice` is "none" (every cell), "hull" (cells inside or on the samples'
// convex hull), "near:D" (cells within map distance D of a sample) or the path
// of a CSV file with columns i, j and mask (1 admits the cell, 0 excludes it;
// cells it does not list are excluded). Returns one value per cell, 1.0 or
// 0.0, in cell-index order. A mask that admits no cell is a grid error.
std::vector<double> make_mask(const std::string& choice, const Grid& grid, const Samples& samples,
                              char separator);

}  // namespace zmap
