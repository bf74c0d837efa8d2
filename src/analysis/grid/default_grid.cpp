// The grid laid over the samples when the caller gives no positions: their
// extent plus a margin on every side, with evenly spaced positions centred on
// it. The arithmetic and its order are fixed: the hosts' earlier grids were
// made this way, and a map's cells are only the same if its grid is.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "analysis/grid/grid.hpp"
#include "analysis/refusal.hpp"
#include "analysis/tables/numbers.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::grid {

namespace {

[[noreturn]] void refuse(const char* argument, const std::string& message) {
  throw Refusal(ZNA_ERR_ARGUMENT, argument, std::string(argument) + ": " + message);
}

struct Extent {
  double x_lo, x_hi, y_lo, y_hi;
};

Extent extent(const double* coords, int n_ind) {
  if (n_ind < 1) refuse("coords", "needs at least one individual");
  const double* y = coords + n_ind;
  for (int k = 0; k < 2 * n_ind; ++k) {
    if (!std::isfinite(coords[k])) {
      const int row = k % n_ind;
      throw Refusal(
          ZNA_ERR_ARGUMENT, "coords",
          "coords: the coordinate of individual " + std::to_string(row) + " is not finite", k, row,
          k / n_ind);
    }
  }
  Extent e{coords[0], coords[0], y[0], y[0]};
  for (int k = 1; k < n_ind; ++k) {
    e.x_lo = std::min(e.x_lo, coords[k]);
    e.x_hi = std::max(e.x_hi, coords[k]);
    e.y_lo = std::min(e.y_lo, y[k]);
    e.y_hi = std::max(e.y_hi, y[k]);
  }
  return e;
}

// A count of positions, which may be too large for an int.
std::string count_text(double count) {
  char buffer[400];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, count, std::chars_format::fixed, 0);
  return ec == std::errc() ? std::string(buffer, end) : tables::shortest_text(count);
}

std::vector<double> axis(double low, double high, double step) {
  // The 1e-12 keeps the last position when rounding leaves the quotient a
  // hair below a whole number (0.3 / 0.1 is 2.9999999999999996).
  const double count = std::floor((high - low) / step * (1.0 + 1e-12)) + 1.0;
  const int n = static_cast<int>(count);
  // Centre the positions on the extent, so that the margin is the same on both sides.
  const double start = low + ((high - low) - static_cast<double>(n - 1) * step) / 2.0;
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back(start + static_cast<double>(i) * step);
  return v;
}

}  // namespace

Axes default_grid(const double* coords, int n_ind, const Spacing& spacing) {
  Extent e = extent(coords, n_ind);
  const bool has_cells = spacing.cells.has_value();
  const bool has_step = spacing.step.has_value();
  const bool has_margin = spacing.margin.has_value();
  if (has_cells && has_step) refuse("step", "give cells or step, not both");
  const double longer_extent = std::max(e.x_hi - e.x_lo, e.y_hi - e.y_lo);
  const double margin = has_margin ? *spacing.margin : default_margin_share * longer_extent;
  if (!std::isfinite(margin) || margin < 0.0) refuse("margin", "must be zero or positive");
  e.x_lo -= margin;
  e.x_hi += margin;
  e.y_lo -= margin;
  e.y_hi += margin;
  const double longer = std::max(e.x_hi - e.x_lo, e.y_hi - e.y_lo);
  if (!std::isfinite(longer)) {
    refuse("margin", tables::shortest_text(margin) +
                         " makes the grid's extent too large to compute (its longer side "
                         "overflows a double); give a smaller margin");
  }
  if (!(longer > 0.0)) {
    const std::string point =
        "(" + tables::shortest_text(coords[0]) + ", " + tables::shortest_text(coords[n_ind]) + ")";
    refuse("coords", has_margin ? "the samples all lie at one point " + point +
                                      " and margin is 0: the grid has no extent; give a positive "
                                      "margin, or grid_x and grid_y"
                                : "the samples all lie at one point " + point +
                                      ", so they span no area to grid; give a margin to grid "
                                      "around it, or grid_x and grid_y");
  }
  double step = 0.0;
  if (has_step) {
    step = *spacing.step;
    if (!std::isfinite(step) || step <= 0.0) refuse("step", "must be positive");
  } else {
    const double n = has_cells ? *spacing.cells : static_cast<double>(default_cells);
    if (!(n >= 2.0)) refuse("cells", "must be at least 2");
    if (n != std::floor(n)) refuse("cells", "must be a whole number");
    step = longer / (n - 1.0);
  }
  const double nx = std::floor((e.x_hi - e.x_lo) / step) + 1.0;
  const double ny = std::floor((e.y_hi - e.y_lo) / step) + 1.0;
  if (!(nx * ny <= max_cells)) {
    refuse(has_step ? "step" : "cells",
           "makes a grid of " + count_text(nx) + " x " + count_text(ny) + " cells at a step of " +
               tables::shortest_text(step) + "; choose a larger step or fewer cells");
  }
  return Axes{axis(e.x_lo, e.x_hi, step), axis(e.y_lo, e.y_hi, step)};
}

}  // namespace zonaris::analysis::grid
