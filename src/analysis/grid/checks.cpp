// What any grid handed to a map must satisfy, whoever made it: positions on
// both axes, each finite and each once, a size the machine can hold, and a
// mask that leaves something to compute.
#include <algorithm>
#include <cmath>

#include "analysis/grid/grid.hpp"
#include "analysis/refusal.hpp"
#include "analysis/tables/numbers.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::grid {

namespace {

void check_axis(const char* argument, const double* v, int n) {
  const auto refuse = [&](const std::string& message, long long index) {
    throw Refusal(ZNA_ERR_ARGUMENT, argument, std::string(argument) + ": " + message, index);
  };
  if (n < 1) refuse("the grid is empty: it has no position on this axis", -1);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) refuse("position " + std::to_string(i) + " is not finite", i);
  }
  // Positions may rise, fall or come in any order, but one position given
  // twice makes two cells of no width with the same value in every output.
  std::vector<double> sorted(v, v + n);
  std::sort(sorted.begin(), sorted.end());
  const auto repeated = std::adjacent_find(sorted.begin(), sorted.end());
  if (repeated != sorted.end()) {
    const long long second = std::find(std::find(v, v + n, *repeated) + 1, v + n, *repeated) - v;
    refuse("the position " + tables::shortest_text(*repeated) +
               " is given more than once; each position must differ",
           second);
  }
}

}  // namespace

void check_axes(const double* x, int n_x, const double* y, int n_y) {
  check_axis("grid_x", x, n_x);
  check_axis("grid_y", y, n_y);
  if (static_cast<double>(n_x) * static_cast<double>(n_y) > max_cells) {
    throw Refusal(ZNA_ERR_ARGUMENT, "grid_x",
                  "grid_x: the grid has more than " + tables::shortest_text(max_cells) + " cells");
  }
}

void check_mask(const double* mask, int n_x, int n_y) {
  const std::size_t cells = static_cast<std::size_t>(n_x) * static_cast<std::size_t>(n_y);
  if (std::find(mask, mask + cells, 1.0) == mask + cells) {
    throw Refusal(ZNA_ERR_ARGUMENT, "mask",
                  "mask: admits no cell of the " + std::to_string(n_x) + " x " +
                      std::to_string(n_y) + " grid");
  }
}

}  // namespace zonaris::analysis::grid
