/*
 * Finds the crest lines of a surface and measures them. A threshold is taken from the shown
 * values, each cell is then tested once against it and its two neighbours across the gradient, and
 * the resulting mask is walked twice, first from line ends and then from what is left. The walks
 * share two arrays over the cells, one for cells already used and one for the line that owns a
 * cell, so the order of the walks decides the result. Finished cell lists are turned into length,
 * mean magnitude and mean direction.
 */
#include "output/ridges.hpp"

#include <algorithm>
#include <cmath>

#include "output/shown_values.hpp"

namespace zmap {

namespace {

constexpr double pi = 3.14159265358979323846;

// Strict: two equal positions, or a NaN, fail the comparison in either direction and give false.
// The first pair sets the direction, and fewer than two positions count as monotonic.
bool monotonic(const std::vector<double>& v) {
  if (v.size() < 2) return true;
  const bool rising = v[1] > v[0];
  for (std::size_t k = 1; k < v.size(); ++k) {
    if (rising ? !(v[k] > v[k - 1]) : !(v[k] < v[k - 1])) return false;
  }
  return true;
}

// Neighbour offsets, sides first, then diagonals, each followed by its
// opposite: the fixed order of every walk.
constexpr int neighbours[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                  {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// Tests single cells of one surface. It holds references, so grid and surface must outlive it.
class Crests {
 public:
  Crests(const Grid& grid, const Surface& s) : g_(grid), s_(s), shown_(shown_values(s).values) {}

  // Also the bounds check for neighbours: a position outside the grid counts as a cell without a
  // value, so cells on the edge cannot be a crest across that edge.
  bool valued(int i, int j) const {
    if (i < 0 || j < 0 || i >= g_.n_x() || j >= g_.n_y()) return false;
    const std::size_t c = g_.index(i, j);
    return s_.status[c] == status_ok && std::isfinite(shown_[c]) && std::isfinite(s_.angle[c]);
  }

  double magnitude(int i, int j) const { return shown_[g_.index(i, j)]; }

  // The map vector from (i, j) to (i + di, j + dj), or from the cell behind
  // at the grid's edge.
  double spacing(const std::vector<double>& p, int k, int d) const {
    // The same step serves d = 1 and d = -1, so opposite neighbours get exactly opposite vectors,
    // which the choice of the side ahead relies on. A falling axis gives a negative step and thus
    // true map angles. An axis with one position takes a step of 1.
    if (d == 0) return 0.0;
    const int n = static_cast<int>(p.size());
    if (n < 2) return static_cast<double>(d);
    const int from = std::clamp(k, 0, n - 2);
    return d * (p[static_cast<std::size_t>(from + 1)] - p[static_cast<std::size_t>(from)]);
  }

  bool crest(int i, int j, double threshold) const {
    if (!valued(i, j) || magnitude(i, j) < threshold) return false;
    const double theta = axis_angle(s_, g_.index(i, j));
    // Of the four lines through the cell, the one closest to the axis.
    int best = 0;
    // Larger than any possible gap, which is at most pi/2, so the first line is taken at the
    // start.
    double best_gap = 4.0;
    for (int k = 0; k < 8; k += 2) {
      const double dx = spacing(g_.x, i, neighbours[k][0]);
      const double dy = spacing(g_.y, j, neighbours[k][1]);
      // The remainder by pi treats a line and its reverse as one. For a line at 0 and an axis at
      // 170 degrees the difference of -170 folds to 10, not 170.
      double gap = std::fabs(std::remainder(std::atan2(dy, dx) - theta, pi));
      if (gap < best_gap) {
        best_gap = gap;
        best = k;
      }
    }
    // "Ahead" is the side the axis angle points to.
    int ahead = best;
    {
      const double dx = spacing(g_.x, i, neighbours[best][0]);
      const double dy = spacing(g_.y, j, neighbours[best][1]);
      if (std::cos(std::atan2(dy, dx) - theta) < 0.0) ahead = best + 1;
    }
    const int behind = ahead == best ? best + 1 : best;
    const int ai = i + neighbours[ahead][0], aj = j + neighbours[ahead][1];
    const int bi = i + neighbours[behind][0], bj = j + neighbours[behind][1];
    if (!valued(ai, aj) || !valued(bi, bj)) return false;
    const double m = magnitude(i, j);
    // On a plateau of two cells with value 5 along the axis, the rear cell fails 5 > 5 ahead and
    // the front cell passes 5 >= 5 behind, so one of them stays.
    return m > magnitude(ai, aj) && m >= magnitude(bi, bj);
  }

 private:
  const Grid& g_;
  const Surface& s_;
  const std::vector<double>& shown_;
};

// Takes a list with at least one cell, since the means divide by its size.
Ridge measure(const Grid& grid, const Surface& s, std::vector<std::size_t> cells) {
  Ridge r;
  r.cells = std::move(cells);
  auto at = [&](std::size_t c) {
    const std::size_t i = c % grid.x.size(), j = c / grid.x.size();
    return std::pair<double, double>{grid.x[i], grid.y[j]};
  };
  double length = 0.0, magnitude = 0.0, sin2 = 0.0, cos2 = 0.0;
  for (std::size_t k = 0; k < r.cells.size(); ++k) {
    const std::size_t c = r.cells[k];
    if (k > 0) {
      const auto [x0, y0] = at(r.cells[k - 1]);
      const auto [x1, y1] = at(c);
      length += std::hypot(x1 - x0, y1 - y0);
    }
    // The joining vertex of a branch may be a crest cell of another line;
    // it has a value like every crest cell.
    magnitude += s.magnitude[c];
    const double theta = axis_angle(s, c);
    // An axis at 10 degrees and one at 190 are the same, so the angles are doubled before
    // averaging. Axes at 170 and 10 degrees double to 340 and 20, whose mean direction is 0; a
    // plain mean would give 90.
    sin2 += std::sin(2.0 * theta);
    cos2 += std::cos(2.0 * theta);
  }
  r.length = length;
  r.mean_magnitude = magnitude / static_cast<double>(r.cells.size());
  double direction = std::atan2(sin2, cos2) / 2.0 * 180.0 / pi;
  if (direction < 0.0) direction += 180.0;
  // Adding 180 to a tiny negative angle can round to exactly 180, which belongs at 0.
  if (direction >= 180.0) direction -= 180.0;
  r.mean_direction = direction;
  return r;
}

}  // namespace

double axis_angle(const Surface& s, std::size_t cell) {
  return s.doubled_angle ? s.angle[cell] / 2.0 : s.angle[cell];
}

bool monotonic_axes(const Grid& grid) { return monotonic(grid.x) && monotonic(grid.y); }

std::optional<double> ridge_threshold(const Surface& s) {
  const std::vector<double>& shown = shown_values(s).values;
  std::vector<double> values;
  for (std::size_t c = 0; c < s.status.size(); ++c) {
    if (s.status[c] == status_ok && std::isfinite(shown[c])) values.push_back(shown[c]);
  }
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(0.75 * static_cast<double>(values.size())));
  // Ranks count from 1: five values give ceil(3.75) = 4, the element at index 3.
  return values[std::max<std::size_t>(rank, 1) - 1];
}

std::vector<Ridge> find_ridges(const Grid& grid, const Surface& s) {
  std::vector<Ridge> ridges;
  const std::optional<double> threshold = ridge_threshold(s);
  if (!threshold) return ridges;
  const Crests crests(grid, s);
  const int nx = grid.n_x(), ny = grid.n_y();
  std::vector<char> crest(grid.cells(), 0);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) crest[grid.index(i, j)] = crests.crest(i, j, *threshold) ? 1 : 0;
  }
  auto is_crest = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < nx && j < ny && crest[grid.index(i, j)] != 0;
  };
  auto crest_neighbours = [&](int i, int j) {
    int n = 0;
    for (const auto& d : neighbours) n += is_crest(i + d[0], j + d[1]) ? 1 : 0;
    return n;
  };
  // A visited cell is not walked again, even if its line was dropped; line_of names the kept line
  // that first took the cell, or is -1.
  std::vector<char> visited(grid.cells(), 0);
  std::vector<int> line_of(grid.cells(), -1);

  auto walk = [&](int i, int j) {
    std::vector<std::size_t> cells{grid.index(i, j)};
    visited[cells.back()] = 1;
    for (;;) {
      bool moved = false;
      for (const auto& d : neighbours) {
        const int ni = i + d[0], nj = j + d[1];
        if (!is_crest(ni, nj) || visited[grid.index(ni, nj)] != 0) continue;
        i = ni;
        j = nj;
        cells.push_back(grid.index(i, j));
        visited[cells.back()] = 1;
        moved = true;
        break;
      }
      if (!moved) break;
    }
    // Joined to a neighbouring cell of an earlier line, when there is one.
    for (const auto& d : neighbours) {
      // The cells of this walk still have -1 in line_of, so a line cannot be joined to itself and
      // a closed line does not repeat its first cell.
      const int ni = i + d[0], nj = j + d[1];
      if (is_crest(ni, nj) && line_of[grid.index(ni, nj)] >= 0) {
        cells.push_back(grid.index(ni, nj));
        break;
      }
    }
    return cells;
  };
  auto trace_from = [&](bool ends_only) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const std::size_t c = grid.index(i, j);
        if (crest[c] == 0 || visited[c] != 0) continue;
        if (ends_only && crest_neighbours(i, j) != 1) continue;
        std::vector<std::size_t> cells = walk(i, j);
        // Counted with the joining vertex, so a single cell beside an earlier line is kept as a
        // line of two.
        if (cells.size() < 2) continue;
        for (const std::size_t k : cells) {
          // A joining vertex stays with the line that had it first.
          if (line_of[k] < 0) line_of[k] = static_cast<int>(ridges.size());
        }
        ridges.push_back(measure(grid, s, std::move(cells)));
      }
    }
  };
  // Line ends go first: a walk begun in the middle of an open line would follow one side only and
  // split it.
  trace_from(true);
  trace_from(false);
  return ridges;
}

}  // namespace zmap
