/*
 * Raised cells of a z map are joined into groups, ordered by mass, and each group is then
 * summarised as one object. The work is split in two because p needs counts built from the
 * observed masses: observed_groups supplies those masses, the permutations' largest masses are
 * added to the counts, and only then can describe_objects run. Both steps keep the same group
 * order, so cells, masses and objects correspond by index. Cell widths depend on the axes alone
 * and are computed once for all objects.
 */
#include "analysis/boundaries/objects.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/boundaries/components.hpp"
#include "analysis/boundaries/leading_variables.hpp"
#include "analysis/grid/grid.hpp"

namespace zonaris::analysis::boundaries {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The largest distance between two cell centres: between two corners of
// their convex hull, so that a large object costs no more than its outline.
double diameter(const TestedMap& map, const std::vector<std::size_t>& cells) {
  const auto nx = static_cast<std::size_t>(map.n_x);
  const std::size_t n = cells.size();
  // The hull takes all x first and then all y, but returns its corners as x, y pairs, hence the
  // steps of two below.
  std::vector<double> coords(2 * n);
  for (std::size_t r = 0; r < n; ++r) {
    coords[r] = map.x[cells[r] % nx];
    coords[n + r] = map.y[cells[r] / nx];
  }
  const std::vector<double> hull = grid::convex_hull(coords.data(), static_cast<int>(n));
  double largest = 0.0;
  for (std::size_t a = 0; a < hull.size(); a += 2) {
    for (std::size_t b = a + 2; b < hull.size(); b += 2)
      largest = std::max(largest, std::hypot(hull[b] - hull[a], hull[b + 1] - hull[a + 1]));
  }
  return largest;
}

zna_boundary_object describe(const TestedMap& map, const std::vector<std::size_t>& cells,
                             double mass, const MassCounts& counts,
                             const std::vector<double>& width_x,
                             const std::vector<double>& width_y) {
  const auto nx = static_cast<std::size_t>(map.n_x);
  zna_boundary_object o{};
  // Cells ascend, so the front is the smallest index; a group must hold at least one cell.
  o.first_cell = static_cast<long long>(cells.front());
  o.cells = static_cast<long long>(cells.size());
  o.mass = mass;
  o.p = counts.p(mass);
  // Starting below every finite value lets a negative maximum stand.
  o.max_magnitude = -HUGE_VAL;
  o.max_z = -HUGE_VAL;
  double magnitude = 0.0, z = 0.0, sin2 = 0.0, cos2 = 0.0, x = 0.0, y = 0.0;
  for (const std::size_t c : cells) {
    const std::size_t i = c % nx, j = c / nx;
    // Each comparison adds 0 or 1, and a NaN compares false and is not counted.
    o.cells_fwer += map.p_fwer[c] < map.alpha;
    o.cells_q += map.q[c] < map.alpha;
    o.area += width_x[i] * width_y[j];
    magnitude += map.magnitude[c];
    z += map.z[c];
    o.max_magnitude = std::max(o.max_magnitude, map.magnitude[c]);
    o.max_z = std::max(o.max_z, map.z[c]);
    // The axis is a line, not an arrow: its angle doubled, averaged as a vector.
    const double doubled = map.doubled_angle ? map.angle[c] : 2.0 * map.angle[c];
    sin2 += std::sin(doubled);
    cos2 += std::cos(doubled);
    x += map.x[i];
    y += map.y[j];
  }
  const auto n = static_cast<double>(cells.size());
  o.mean_magnitude = magnitude / n;
  o.mean_z = z / n;
  // Halving undoes the doubling and gives -90 to 90 degrees, which the next lines fold into [0,
  // 180). Axes at 10 and 170 degrees double to 20 and 340, whose vectors average to 0, where a
  // plain mean would say 90.
  double direction = std::atan2(sin2, cos2) / 2.0 * 180.0 / kPi;
  if (direction < 0.0) direction += 180.0;
  // A tiny negative angle plus 180 can round to exactly 180, which is the same axis as 0.
  if (direction >= 180.0) direction -= 180.0;
  o.direction = direction;
  o.centre_x = x / n;
  o.centre_y = y / n;
  o.diameter = diameter(map, cells);
  clear_leading_variables(o);
  return o;
}

}  // namespace

std::vector<double> cell_widths(const double* p, int n, const double* other, int n_other) {
  std::vector<double> width(static_cast<std::size_t>(n));
  // A single position has no neighbour to measure from, so it borrows the first spacing of the
  // other axis, or 1 when that has none either.
  if (n == 1) {
    width[0] = n_other >= 2 ? std::fabs(other[1] - other[0]) : 1.0;
    return width;
  }
  for (int k = 0; k < n; ++k) {
    // Half way to each neighbour; at an end, as far out as in.
    const double below = k > 0 ? std::fabs(p[k] - p[k - 1]) : std::fabs(p[k + 1] - p[k]);
    const double above = k + 1 < n ? std::fabs(p[k + 1] - p[k]) : below;
    // Positions 0, 1, 3 get widths 1, 1.5 and 2. Absolute differences let an axis run downwards
    // too.
    width[static_cast<std::size_t>(k)] = below / 2.0 + above / 2.0;
  }
  return width;
}

Groups observed_groups(int n_x, int n_y, const double* z, double u) {
  const std::size_t cells = static_cast<std::size_t>(n_x) * static_cast<std::size_t>(n_y);
  std::vector<Raised> raised;
  for (std::size_t c = 0; c < cells; ++c) {
    // An untested cell is NaN, fails this comparison and stays out. The scan leaves raised in
    // ascending cell order, as Components requires.
    if (z[c] >= u) raised.push_back({c, z[c]});
  }
  Components components(n_x, n_y);
  // This refers to storage inside components, which must outlive it and not be called again while
  // it is in use.
  const std::vector<std::vector<std::size_t>>& found = components.of(raised);
  std::vector<double> masses;
  for (const auto& group : found) masses.push_back(mass(raised, group, u));
  // Groups come in the order of their first cell: a stable sort by mass
  // breaks ties by the smaller first cell.
  std::vector<std::size_t> order(found.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return masses[a] > masses[b]; });
  Groups out;
  for (const std::size_t g : order) {
    std::vector<std::size_t> members;
    // Members are indices into raised; they become grid cells here and stay ascending.
    for (const std::size_t r : found[g]) members.push_back(raised[r].cell);
    out.cells.push_back(std::move(members));
    out.mass.push_back(masses[g]);
  }
  return out;
}

Objects describe_objects(const TestedMap& map, Groups groups, const MassCounts& counts) {
  const std::vector<double> width_x = cell_widths(map.x, map.n_x, map.y, map.n_y);
  const std::vector<double> width_y = cell_widths(map.y, map.n_y, map.x, map.n_x);
  Objects out;
  for (std::size_t g = 0; g < groups.cells.size(); ++g) {
    zna_boundary_object o =
        describe(map, groups.cells[g], groups.mass[g], counts, width_x, width_y);
    o.id = static_cast<long long>(g) + 1;
    out.singletons += groups.cells[g].size() == 1;
    out.objects.push_back(o);
  }
  // Moved only after the loop, which still reads the cells.
  out.cells = std::move(groups.cells);
  return out;
}

}  // namespace zonaris::analysis::boundaries
