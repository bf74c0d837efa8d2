#include "grid/mask.hpp"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include "errors.hpp"
#include "grid/listed_cells.hpp"
#include "input/csv_table.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

struct Point {
  double x;
  double y;
};

double cross(const Point& o, const Point& a, const Point& b) {
  const double ax = a.x - o.x;
  const double ay = a.y - o.y;
  const double bx = b.x - o.x;
  const double by = b.y - o.y;
  return ax * by - ay * bx;
}

// Andrew's monotone chain: the hull's corners counter-clockwise, without
// collinear points.
std::vector<Point> convex_hull(std::vector<Point> p) {
  std::sort(p.begin(), p.end(),
            [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  p.erase(std::unique(p.begin(), p.end(),
                      [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
          p.end());
  if (p.size() < 3) return p;
  std::vector<Point> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0.0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0.0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

std::vector<Point> sample_points(const Samples& s) {
  std::vector<Point> p;
  for (int k = 0; k < s.n_ind; ++k) p.push_back({s.x(k), s.y(k)});
  return p;
}

std::vector<double> hull_mask(const Grid& grid, const Samples& samples) {
  const std::vector<Point> hull = convex_hull(sample_points(samples));
  if (hull.size() < 3) {
    grid_error("the samples lie on one line, so their convex hull has no area; "
               "use --mask near:D or --mask none");
  }
  // Points on an edge count as inside, allowing for the rounding of the test.
  double scale = 0.0;
  for (const Point& q : hull) scale = std::max({scale, std::fabs(q.x), std::fabs(q.y)});
  const double tolerance = 1e-12 * scale * scale;
  std::vector<double> mask(grid.cells(), 0.0);
  for (int j = 0; j < grid.n_y(); ++j) {
    for (int i = 0; i < grid.n_x(); ++i) {
      const Point q{grid.x[static_cast<std::size_t>(i)], grid.y[static_cast<std::size_t>(j)]};
      bool inside = true;
      for (std::size_t e = 0; e < hull.size() && inside; ++e) {
        inside = cross(hull[e], hull[(e + 1) % hull.size()], q) >= -tolerance;
      }
      if (inside) mask[grid.index(i, j)] = 1.0;
    }
  }
  return mask;
}

std::vector<double> near_mask(const Grid& grid, const Samples& samples, double d) {
  std::vector<double> mask(grid.cells(), 0.0);
  const double d2 = d * d;
  for (int j = 0; j < grid.n_y(); ++j) {
    for (int i = 0; i < grid.n_x(); ++i) {
      const double gx = grid.x[static_cast<std::size_t>(i)];
      const double gy = grid.y[static_cast<std::size_t>(j)];
      for (int k = 0; k < samples.n_ind; ++k) {
        const double dx = samples.x(k) - gx;
        const double dy = samples.y(k) - gy;
        if (dx * dx + dy * dy <= d2) {
          mask[grid.index(i, j)] = 1.0;
          break;
        }
      }
    }
  }
  return mask;
}

std::vector<double> file_mask(const std::string& path, const Grid& grid, char separator) {
  const CsvTable t = read_csv(path, separator);
  const std::size_t ci = t.require_column("i", "the x index of a cell");
  const std::size_t cj = t.require_column("j", "the y index of a cell");
  const std::size_t cm = t.require_column("mask", "the mask value (1 or 0)");
  std::vector<double> mask(grid.cells(), 0.0);
  ListedCells listed(grid);
  for (const CsvRow& row : t.rows) {
    const std::size_t c = listed.cell(t, row, ci, cj);
    const auto m = parse_number(row.fields[cm]);
    if (!m || (*m != 0.0 && *m != 1.0)) {
      input_error(t.where(row, cm) + ": mask value '" + std::string(row.fields[cm]) +
                  "' is not 0 or 1");
    }
    listed.mark(t, row, c);
    mask[c] = *m;
  }
  return mask;
}

}  // namespace

std::vector<double> make_mask(const std::string& choice, const Grid& grid, const Samples& samples,
                              char separator) {
  std::vector<double> mask;
  if (choice == "none") {
    mask.assign(grid.cells(), 1.0);
  } else if (choice == "hull") {
    mask = hull_mask(grid, samples);
  } else if (choice.rfind("near:", 0) == 0) {
    const auto d = parse_number(choice.substr(5));
    if (!d || !std::isfinite(*d) || *d <= 0.0) {
      usage_error("--mask '" + choice + "': the distance after near: must be a positive number");
    }
    mask = near_mask(grid, samples, *d);
  } else {
    struct stat info {};
    if (stat(choice.c_str(), &info) != 0) {
      usage_error("--mask '" + choice + "' is neither none, hull, near:D nor an existing file");
    }
    mask = file_mask(choice, grid, separator);
  }
  if (std::find(mask.begin(), mask.end(), 1.0) == mask.end()) {
    grid_error("the mask '" + choice + "' admits no cell of the " + std::to_string(grid.n_x()) +
               " x " + std::to_string(grid.n_y()) + " grid");
  }
  return mask;
}

}  // namespace zmap
