// The crest lines of a surface: where its shown values (output/shown_values.hpp:
// the studentised statistic of a tested surface, else the noise-scaled
// magnitude, called "magnitude" below) peak across the local gradient axis,
// as a boundary runs, linked into polylines. A line's mean_magnitude is the
// mean of the raw magnitude along it.
//
// The algorithm, in three steps:
//   1. Threshold: the upper quartile of the magnitudes of the cells with a
//      value (nearest rank: the ceil(0.75 n)-th smallest). Only cells at or
//      above it can be on a crest, so that faint wrinkles of a flat surface
//      draw no line.
//   2. Crest cells: a cell with a value whose magnitude is a local maximum
//      across its gradient axis. Of the four lines through the cell to its
//      8 neighbours (east-west, north-south and the two diagonals, taken
//      with the grid's own spacing), the one closest in angle to the axis is
//      used; both neighbours on it must have a value, the cell's magnitude
//      must exceed the one ahead (along the axis angle) and be at least the
//      one behind, a tie-break that keeps one cell of a two-cell plateau.
//   3. Linking: crest cells that touch (8-neighbours) are walked into
//      polylines. Walks start from cells with a single crest neighbour (line
//      ends), in cell order, then from any cell left (closed lines); each
//      step goes to the first unvisited crest neighbour, side neighbours
//      before diagonal ones, in a fixed order. A walk that ends beside a
//      cell of another line is joined to it by one more vertex, so that
//      branching crests stay connected. Lines of a single cell are dropped.
// Every step visits cells in a fixed order, so the same surface always
// gives the same lines.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"

namespace zmap {

struct Ridge {
  std::vector<std::size_t> cells;  // in line order; vertices at the cell positions
  double length = 0.0;             // in map units
  double mean_magnitude = 0.0;
  double mean_direction = 0.0;  // axial mean of the gradient axis, degrees in [0, 180) from east
};

// The threshold of step 1, or nothing when no cell has a value.
std::optional<double> ridge_threshold(const Surface& surface);

// The crest lines of `surface` over a grid whose axes are both monotonic.
std::vector<Ridge> find_ridges(const Grid& grid, const Surface& surface);

// The gradient axis angle of a cell, in radians from east.
double axis_angle(const Surface& surface, std::size_t cell);

// True when the positions of both axes of `grid` rise or fall throughout,
// as the crest neighbours and cell outlines need.
bool monotonic_axes(const Grid& grid);

}  // namespace zmap
