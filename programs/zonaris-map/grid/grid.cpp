/*
 * Builds the map grid and derives its raster step and cell bounds. make_grid either parses two
 * explicit axes and has the library check them, or lets the library lay a default grid over the
 * samples. Library refusals of an argument become messages about the command-line option behind
 * it, while other failures go to grid_rule_failure. square_step and cell_edges then work on the
 * finished positions, in whatever order these stand.
 */
#include "grid/grid.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "errors.hpp"
#include "grid/library_grid.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// Compares each gap of a sorted copy with the mean gap, so descending axes pass too. Positions 0,
// 10, 21 have a mean step of 10.5, which the first gap misses by 0.5, so there is no even step.
std::optional<double> even_step(const std::vector<double>& v) {
  if (v.size() < 2) return std::nullopt;
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  const double step = (s.back() - s.front()) / static_cast<double>(s.size() - 1);
  // Equal positions give a step of 0, which no raster can use.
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
  return values;
}

// The default grid's refusals in our words: the samples at one point leave
// nothing to grid (a grid error); the rest are options to change.
[[noreturn]] void default_grid_refused(int status, const zna_error& error, const Samples& samples,
                                       const GridOptions& options) {
  // From here on the status is an argument refusal, so error.argument names what to reword.
  if (status != ZNA_ERR_ARGUMENT) grid_rule_failure(status, error);
  const std::string argument = error.argument;
  if (argument == "coords") {
    const std::string point =
        "(" + format_number(samples.x(0)) + ", " + format_number(samples.y(0)) + ")";
    grid_error(options.margin ? "the samples all lie at one point " + point +
                                    " and --margin is 0: the grid has no extent; give a positive "
                                    "--margin, or --grid-x and --grid-y"
                              : "the samples all lie at one point " + point +
                                    ", so they span no area to grid; give --margin to grid "
                                    "around it, or --grid-x and --grid-y");
  }
  // The library names only step here, although the clash is between two options.
  if (argument == "step" && options.cells && options.step) {
    usage_error("give --cells or --step, not both");
  }
  usage_error(option_of(error) + " " + refusal_reason(error));
}

Grid default_grid(const Samples& samples, const GridOptions& options) {
  zna_grid_spacing spacing;
  zna_grid_spacing_defaults(&spacing);
  if (options.cells) {
    // The bits in `given` tell the library which fields the user set; the others keep its
    // defaults.
    spacing.given |= ZNA_GRID_CELLS;
    spacing.cells = static_cast<double>(*options.cells);
  }
  if (options.step) {
    spacing.given |= ZNA_GRID_STEP;
    spacing.step = *options.step;
  }
  if (options.margin) {
    spacing.given |= ZNA_GRID_MARGIN;
    spacing.margin = *options.margin;
  }
  zna_error error{};
  int n_x = 0;
  int n_y = 0;
  // Two calls with the same samples and spacing: the first returns the axis lengths, the second
  // fills vectors of just that size.
  int status =
      zna_default_grid_size(samples.coords.data(), samples.n_ind, &spacing, &n_x, &n_y, &error);
  if (status != ZNA_OK) default_grid_refused(status, error, samples, options);
  Grid grid;
  grid.x.resize(static_cast<std::size_t>(n_x));
  grid.y.resize(static_cast<std::size_t>(n_y));
  status = zna_default_grid(samples.coords.data(), samples.n_ind, &spacing, grid.x.data(), n_x,
                            grid.y.data(), n_y, &error);
  // The inputs already passed the size call, so a failure here is not put down to the user's
  // options.
  if (status != ZNA_OK) grid_rule_failure(status, error);
  return grid;
}

}  // namespace

std::optional<double> square_step(const Grid& grid) {
  const auto sx = even_step(grid.x);
  const auto sy = even_step(grid.y);
  if (sx && sy) {
    // Steps are compared relative to their size, since sums and divisions rarely give bit-equal
    // doubles.
    if (std::fabs(*sx - *sy) <= 1e-9 * *sx) return sx;
    return std::nullopt;
  }
  // A single row or column is still a raster, with the step of the other axis.
  if (sx && grid.y.size() == 1) return sx;
  if (sy && grid.x.size() == 1) return sy;
  // Reached with an uneven axis, or with a single cell, which has no step at all.
  return std::nullopt;
}

// Walks the positions in sorted order but stores each bound under its original index. Positions
// 30, 10, 20 give low 25, 5, 15 and high 35, 15, 25. `fallback_width` matters only for a lone
// position: 5 with width 2 becomes 4 to 6.
CellEdges cell_edges(const std::vector<double>& positions, double fallback_width) {
  const std::size_t n = positions.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
  CellEdges e{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t r = 0; r < n; ++r) {
    const double p = positions[order[r]];
    // NaN stands for a missing neighbour at either end of the sorted order.
    const double below = r > 0 ? positions[order[r - 1]] : std::nan("");
    const double above = r + 1 < n ? positions[order[r + 1]] : std::nan("");
    double lo = std::isnan(below) ? std::nan("") : (below + p) / 2.0;
    double hi = std::isnan(above) ? std::nan("") : (p + above) / 2.0;
    // An outer cell mirrors its inner half: for 10 next to 20 the upper bound is 15, so the lower
    // is 5. This must come before the next test, which relies on `lo` being set.
    if (std::isnan(lo)) lo = std::isnan(hi) ? p - fallback_width / 2.0 : p - (hi - p);
    if (std::isnan(hi)) hi = p + (p - lo);
    e.low[order[r]] = lo;
    e.high[order[r]] = hi;
  }
  return e;
}

Grid make_grid(const Samples& samples, const GridOptions& options) {
  const bool explicit_grid = !options.grid_x.empty() || !options.grid_y.empty();
  if (!explicit_grid) return default_grid(samples, options);
  // One axis alone cannot be completed from the samples, so a half-explicit grid is refused.
  if (options.grid_x.empty() || options.grid_y.empty()) {
    usage_error("--grid-x and --grid-y go together");
  }
  if (options.cells || options.step || options.margin) {
    usage_error("--grid-x and --grid-y cannot be combined with --cells, --step or --margin");
  }
  Grid grid;
  grid.x = explicit_axis(options.grid_x, "--grid-x");
  grid.y = explicit_axis(options.grid_y, "--grid-y");
  // The view points into `grid`, whose vectors must not be resized while it is in use.
  const zna_grid view = library_grid(grid);
  zna_error error{};
  const int status = zna_check_grid(&view, &error);
  if (status != ZNA_OK) {
    if (status != ZNA_ERR_ARGUMENT) grid_rule_failure(status, error);
    // Quotes the text the user typed for the refused axis; a refusal that does not name grid_y is
    // shown with the --grid-x text.
    const std::string& text =
        std::string(error.argument) == "grid_y" ? options.grid_y : options.grid_x;
    usage_error(option_of(error) + " '" + text + "': " + refusal_reason(error));
  }
  return grid;
}

}  // namespace zmap
