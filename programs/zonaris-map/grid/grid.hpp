// The map grid: its x and y positions, laid over the samples by the analysis
// library's rules or given explicitly, and what the writers need to know
// about its shape.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "input/samples.hpp"

namespace zmap {

struct GridOptions {
  std::optional<int> cells;      // positions along the longer side of the extent
  std::optional<double> step;    // or the spacing of the positions
  std::optional<double> margin;  // added on every side of the samples' extent
  std::string grid_x;            // or explicit vectors: "a,b,c" or "start:stop:step"
  std::string grid_y;
};

struct Grid {
  std::vector<double> x;
  std::vector<double> y;

  int n_x() const { return static_cast<int>(x.size()); }
  int n_y() const { return static_cast<int>(y.size()); }
  std::size_t cells() const { return x.size() * y.size(); }
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i) + x.size() * static_cast<std::size_t>(j);
  }
};

// Spacing shared by both axes when the positions of each axis are evenly
// spaced with the same step (either direction): what a raster needs.
std::optional<double> square_step(const Grid& grid);

// The bounds of the cell around each position: half way to the neighbouring
// positions in sorted order, and half a step beyond the outer ones.
struct CellEdges {
  std::vector<double> low;  // by position index
  std::vector<double> high;
};
CellEdges cell_edges(const std::vector<double>& positions, double fallback_width);

Grid make_grid(const Samples& samples, const GridOptions& options);

}  // namespace zmap
