#include "grid/grid.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// Grid sizes beyond this are almost certainly a unit mistake (a step in
// metres on coordinates in degrees) and would exhaust memory.
constexpr double max_cells = 5e7;

std::optional<double> even_step(const std::vector<double>& v) {
  if (v.size() < 2) return std::nullopt;
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  const double step = (s.back() - s.front()) / static_cast<double>(s.size() - 1);
  if (!(step > 0.0)) return std::nullopt;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (std::fabs((s[i] - s[i - 1]) - step) > 1e-9 * step) return std::nullopt;
  }
  return step;
}

std::vector<double> explicit_axis(const std::string& text, const char* option) {
  std::vector<double> values;
  if (auto problem = parse_value_list(text, values)) {
    usage_error(std::string(option) + " '" + text + "': " + *problem);
  }
  // Positions may rise, fall or come in any order, but one position given
  // twice makes two cells of no width with the same value in every output.
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const auto repeated = std::adjacent_find(sorted.begin(), sorted.end());
  if (repeated != sorted.end()) {
    usage_error(std::string(option) + " '" + text + "': the position " + format_number(*repeated) +
                " is given more than once; each position must differ");
  }
  return values;
}

std::vector<double> axis(double low, double high, double step) {
  const double count = std::floor((high - low) / step * (1.0 + 1e-12)) + 1.0;
  std::vector<double> v;
  const int n = static_cast<int>(count);
  // Centre the positions on the extent, so that the margin is the same on both sides.
  const double start = low + ((high - low) - static_cast<double>(n - 1) * step) / 2.0;
  for (int i = 0; i < n; ++i) v.push_back(start + static_cast<double>(i) * step);
  return v;
}

}  // namespace

std::optional<double> square_step(const Grid& grid) {
  const auto sx = even_step(grid.x);
  const auto sy = even_step(grid.y);
  if (sx && sy) {
    if (std::fabs(*sx - *sy) <= 1e-9 * *sx) return sx;
    return std::nullopt;
  }
  // A single row or column is still a raster, with the step of the other axis.
  if (sx && grid.y.size() == 1) return sx;
  if (sy && grid.x.size() == 1) return sy;
  return std::nullopt;
}

CellEdges cell_edges(const std::vector<double>& positions, double fallback_width) {
  const std::size_t n = positions.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
  CellEdges e{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t r = 0; r < n; ++r) {
    const double p = positions[order[r]];
    const double below = r > 0 ? positions[order[r - 1]] : std::nan("");
    const double above = r + 1 < n ? positions[order[r + 1]] : std::nan("");
    double lo = std::isnan(below) ? std::nan("") : (below + p) / 2.0;
    double hi = std::isnan(above) ? std::nan("") : (p + above) / 2.0;
    if (std::isnan(lo)) lo = std::isnan(hi) ? p - fallback_width / 2.0 : p - (hi - p);
    if (std::isnan(hi)) hi = p + (p - lo);
    e.low[order[r]] = lo;
    e.high[order[r]] = hi;
  }
  return e;
}

Grid make_grid(const Samples& samples, const GridOptions& options) {
  Grid grid;
  const bool explicit_grid = !options.grid_x.empty() || !options.grid_y.empty();
  if (explicit_grid) {
    if (options.grid_x.empty() || options.grid_y.empty()) {
      usage_error("--grid-x and --grid-y go together");
    }
    if (options.cells || options.step || options.margin) {
      usage_error("--grid-x and --grid-y cannot be combined with --cells, --step or --margin");
    }
    grid.x = explicit_axis(options.grid_x, "--grid-x");
    grid.y = explicit_axis(options.grid_y, "--grid-y");
  } else {
    if (options.cells && options.step) usage_error("give --cells or --step, not both");
    auto [x_lo, x_hi, y_lo, y_hi] = extent(samples);
    const double longer_extent = std::max(x_hi - x_lo, y_hi - y_lo);
    const double margin = options.margin.value_or(0.05 * longer_extent);
    if (!std::isfinite(margin) || margin < 0.0) usage_error("--margin must be zero or positive");
    x_lo -= margin;
    x_hi += margin;
    y_lo -= margin;
    y_hi += margin;
    const double longer = std::max(x_hi - x_lo, y_hi - y_lo);
    if (!(longer > 0.0)) {
      const std::string point =
          "(" + format_number(samples.x(0)) + ", " + format_number(samples.y(0)) + ")";
      grid_error(options.margin ? "the samples all lie at one point " + point +
                                      " and --margin is 0: the grid has no extent; give a positive "
                                      "--margin, or --grid-x and --grid-y"
                                : "the samples all lie at one point " + point +
                                      ", so they span no area to grid; give --margin to grid "
                                      "around it, or --grid-x and --grid-y");
    }
    double step = 0.0;
    if (options.step) {
      step = *options.step;
      if (!std::isfinite(step) || step <= 0.0) usage_error("--step must be positive");
    } else {
      const int n = options.cells.value_or(default_cells);
      if (n < 2) usage_error("--cells must be at least 2");
      step = longer / static_cast<double>(n - 1);
    }
    const double nx = std::floor((x_hi - x_lo) / step) + 1.0;
    const double ny = std::floor((y_hi - y_lo) / step) + 1.0;
    if (nx * ny > max_cells) {
      usage_error("a step of " + format_number(step) + " makes a grid of " + format_number(nx) +
                  " x " + format_number(ny) + " cells; choose a larger --step or fewer --cells");
    }
    grid.x = axis(x_lo, x_hi, step);
    grid.y = axis(y_lo, y_hi, step);
  }
  if (static_cast<double>(grid.x.size()) * static_cast<double>(grid.y.size()) > max_cells) {
    usage_error("the grid has more than " + format_number(max_cells) + " cells");
  }
  return grid;
}

}  // namespace zmap
