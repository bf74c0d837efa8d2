// The masks made from the samples themselves: the cells inside their convex
// hull, and the cells near a sample.
#include <algorithm>
#include <cmath>

#include "analysis/grid/grid.hpp"
#include "analysis/refusal.hpp"
#include "analysis/tables/numbers.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::grid {

namespace {

struct Point {
  double x;
  double y;
};

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a, negative to its right, zero on it. With o (0, 0), a (1, 0) and b (0, 1) it is 1.
double cross(const Point& o, const Point& a, const Point& b) {
  const double ax = a.x - o.x;
  const double ay = a.y - o.y;
  const double bx = b.x - o.x;
  const double by = b.y - o.y;
  return ax * by - ay * bx;
}

// Andrew's monotone chain.
std::vector<Point> hull_of(const double* coords, int n_ind) {
  std::vector<Point> p;
  p.reserve(static_cast<std::size_t>(n_ind));
  for (int k = 0; k < n_ind; ++k) p.push_back({coords[k], coords[n_ind + k]});
  // The chain needs the points in this order, and unique drops equal points only when they stand
  // side by side.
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
  // The way back builds the upper side; t keeps it from popping the lower chain, whose last point
  // both share. Points on one line, such as (0, 0), (1, 1), (2, 2), leave just the two ends, which
  // is how hull_mask recognises them.
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0.0) --k;
    h[k++] = p[i - 1];
  }
  // The walk back ends on the starting point again, so the last entry is dropped.
  h.resize(k - 1);
  return h;
}

}  // namespace

std::vector<double> convex_hull(const double* coords, int n_ind) {
  std::vector<double> corners;
  for (const Point& q : hull_of(coords, n_ind)) {
    corners.push_back(q.x);
    corners.push_back(q.y);
  }
  return corners;
}

void hull_mask(const double* coords, int n_ind, const double* x, int n_x, const double* y, int n_y,
               double* mask) {
  const std::vector<Point> hull = hull_of(coords, n_ind);
  if (hull.size() < 3) {
    throw Refusal(ZNA_ERR_ARGUMENT, "coords",
                  "coords: the samples lie on one line, so their convex hull has no area");
  }
  // Points on an edge count as inside, allowing for the rounding of the test.
  double scale = 0.0;
  for (const Point& q : hull) scale = std::max({scale, std::fabs(q.x), std::fabs(q.y)});
  // cross multiplies two lengths, so the allowance grows with the square of the largest
  // coordinate: 1e-8 where that is 100.
  const double tolerance = 1e-12 * scale * scale;
  for (int j = 0; j < n_y; ++j) {
    for (int i = 0; i < n_x; ++i) {
      const Point q{x[i], y[j]};
      bool inside = true;
      // The corners run counter-clockwise, so an inside point is left of each edge; the modulo
      // joins the last corner to the first.
      for (std::size_t e = 0; e < hull.size() && inside; ++e) {
        inside = cross(hull[e], hull[(e + 1) % hull.size()], q) >= -tolerance;
      }
      mask[static_cast<std::size_t>(i) +
           static_cast<std::size_t>(n_x) * static_cast<std::size_t>(j)] = inside ? 1.0 : 0.0;
    }
  }
}

void near_mask(const double* coords, int n_ind, const double* x, int n_x, const double* y, int n_y,
               double distance, double* mask) {
  if (!std::isfinite(distance) || distance <= 0.0) {
    throw Refusal(ZNA_ERR_ARGUMENT, "distance", "distance: must be finite and positive");
  }
  // Squares are compared, which needs no root per pair; a cell exactly at the distance is
  // admitted.
  const double d2 = distance * distance;
  for (int j = 0; j < n_y; ++j) {
    for (int i = 0; i < n_x; ++i) {
      double admitted = 0.0;
      for (int k = 0; k < n_ind; ++k) {
        const double dx = coords[k] - x[i];
        const double dy = coords[n_ind + k] - y[j];
        if (dx * dx + dy * dy <= d2) {
          admitted = 1.0;
          break;
        }
      }
      mask[static_cast<std::size_t>(i) +
           static_cast<std::size_t>(n_x) * static_cast<std::size_t>(j)] = admitted;
    }
  }
}

// Writes distance only when it returns near; for the other rules the caller's value stays as it
// was. A choice without the colon, such as near alone, is other, not an error.
MaskRule parse_mask(std::string_view choice, double& distance) {
  if (choice == "none") return MaskRule::none;
  if (choice == "hull") return MaskRule::hull;
  constexpr std::string_view near = "near:";
  if (choice.substr(0, near.size()) != near) return MaskRule::other;
  // A number as the tables read one: a C-locale decimal, no spaces, no
  // locale's digits.
  const tables::Number n = tables::read_number(choice.substr(near.size()));
  const double d = n.value;
  if (n.reading != tables::Reading::number || !std::isfinite(d) || d <= 0.0) {
    throw Refusal(ZNA_ERR_ARGUMENT, "mask",
                  "mask: the distance after near: must be a positive number");
  }
  distance = d;
  return MaskRule::near;
}

}  // namespace zonaris::analysis::grid
