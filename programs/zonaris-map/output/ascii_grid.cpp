/*
 * Turns a surface on an evenly spaced grid into a set of text rasters, one per quantity.
 * write_ascii_grids decides how a cell becomes text and write_one lays out the header and rows,
 * asking for each cell by its grid index. Callers check ascii_grid_possible first, because the
 * writer dereferences the step without testing it.
 */
#include "output/ascii_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "numbers.hpp"

namespace zmap {

namespace {

// Returns indices rather than sorted values, so a position still leads back to its cell: {30, 10,
// 20} gives {1, 2, 0}.
std::vector<int> ascending(const std::vector<double>& v) {
  std::vector<int> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return v[static_cast<std::size_t>(a)] < v[static_cast<std::size_t>(b)];
  });
  return order;
}

template <class CellText>
void write_one(RunFolder& out, const std::string& name, const Grid& grid, double step,
               CellText cell_text) {
  const std::vector<int> xs = ascending(grid.x);
  const std::vector<int> ys = ascending(grid.y);
  const double x_low = grid.x[static_cast<std::size_t>(xs.front())];
  const double y_low = grid.y[static_cast<std::size_t>(ys.front())];
  std::FILE* f = out.open(name);
  // The header names the outer corner of the lowest cell while the grid holds centres, hence the
  // half step: a centre of 100 with step 10 gives 95.
  std::fprintf(f, "ncols %d\nnrows %d\nxllcorner %s\nyllcorner %s\ncellsize %s\nNODATA_value %s\n",
               grid.n_x(), grid.n_y(), format_number(x_low - step / 2.0).c_str(),
               format_number(y_low - step / 2.0).c_str(), format_number(step).c_str(),
               format_number(ascii_nodata).c_str());
  // Rows run from north to south.
  for (auto r = ys.rbegin(); r != ys.rend(); ++r) {
    for (std::size_t col = 0; col < xs.size(); ++col) {
      if (col > 0) std::fputc(' ', f);
      std::fputs(cell_text(grid.index(xs[col], *r)).c_str(), f);
    }
    std::fputc('\n', f);
  }
  out.close(f, name);
}

}  // namespace

bool ascii_grid_possible(const Grid& grid) { return square_step(grid).has_value(); }

void write_ascii_grids(RunFolder& out, const std::string& stem, const Grid& grid,
                       const Surface& s) {
  const double step = *square_step(grid);
  const std::string nodata = format_number(ascii_nodata);
  // Binds one quantity and returns its cell formatter; a non-finite value becomes NODATA even
  // where the status is ok.
  auto value = [&](const std::vector<double>& v) {
    return [&](std::size_t c) {
      return s.status[c] == status_ok && std::isfinite(v[c]) ? format_number(v[c]) : nodata;
    };
  };
  write_one(out, stem + "_magnitude.asc", grid, step, value(s.magnitude));
  write_one(out, stem + "_angle.asc", grid, step, value(s.angle));
  // Every cell has a status, so this raster has no NODATA: 1 outside the
  // mask, as in the CSV.
  write_one(out, stem + "_status.asc", grid, step,
            [&](std::size_t c) { return std::to_string(s.status[c]); });
  if (s.n_eff.empty()) return;
  // Support depends on finiteness alone, so a cell without a fitted value can still show its
  // support.
  auto measure = [&](const std::vector<double>& v) {
    return [&](std::size_t c) { return std::isfinite(v[c]) ? format_number(v[c]) : nodata; };
  };
  write_one(out, stem + "_n_eff.asc", grid, step, measure(s.n_eff));
  write_one(out, stem + "_sites_eff.asc", grid, step, measure(s.sites_eff));
  write_one(out, stem + "_rcond.asc", grid, step, measure(s.rcond));
}

}  // namespace zmap
