// The grid rules: the shared cases every host also reads, the hull and near
// masks against brute-force computations, and the default grid against what
// it promises (even spacing centred on the padded extent).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zonaris_analysis.h"

namespace {

// std::getline drops a trailing empty part, so it is put back here: "a\tb\t" gives three parts,
// the last one empty. Empty text gives no parts at all, not a single empty one. read_cases needs
// this, or a line whose last column is empty would come out one field short.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Text that does not start with a number gives 0.0, not an error, so an argument missing from a
// case reads as zero.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  if (text.empty()) return v;
  for (const std::string& t : split(text, ',')) v.push_back(number(t));
  return v;
}

// "x y|x y|..." as the library's coordinates: all x, then all y.
std::vector<double> coordinates(const std::string& text) {
  // A lone "-" stands for no points. Otherwise "0 0|10 5" becomes {0, 10, 0, 5}. A pair without a
  // second number throws from at().
  std::vector<double> x, y;
  if (text != "-") {
    for (const std::string& pair : split(text, '|')) {
      const std::vector<std::string> xy = split(pair, ' ');
      x.push_back(number(xy.at(0)));
      y.push_back(number(xy.at(1)));
    }
  }
  x.insert(x.end(), y.begin(), y.end());
  return x;
}

// "cells=5;margin=1" becomes two entries, and a repeated key keeps its last value. An item without
// '=' maps to itself, because npos + 1 wraps round to 0. A lone "-" means no arguments.
std::map<std::string, std::string> fields(const std::string& text) {
  std::map<std::string, std::string> out;
  if (text == "-") return out;
  for (const std::string& item : split(text, ';')) {
    const std::size_t eq = item.find('=');
    out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

// The library's view of two axes, without a mask.
zna_grid view(const std::vector<double>& gx, const std::vector<double>& gy) {
  // The grid only borrows the vectors' storage, so both must outlive it and must not be resized
  // while it is in use.
  zna_grid grid;
  zna_grid_defaults(&grid);
  grid.n_x = static_cast<int>(gx.size());
  grid.n_y = static_cast<int>(gy.size());
  grid.grid_x = gx.data();
  grid.grid_y = gy.data();
  return grid;
}

// One line of the case file, its fields in column order.
struct Case {
  std::string name, rule, coords, arguments, expected;
};

// A file that cannot be opened gives an empty list, which SharedCases turns into a failure. A line
// that does not split into exactly five columns is skipped silently, so a new case with a missing
// tab never runs.
std::vector<Case> read_cases() {
  std::ifstream in(ZONARIS_GRID_CASES);
  std::vector<Case> cases;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() == 5) cases.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
  return cases;
}

// Seventeen significant digits tell any two different doubles apart, so comparing these strings
// compares values exactly, without a tolerance. 0.1 therefore prints as 0.10000000000000001.
std::string text(const std::vector<double>& v) {
  std::ostringstream out;
  out.precision(17);
  for (std::size_t k = 0; k < v.size(); ++k) out << (k ? "," : "") << v[k];
  return out.str();
}

// What one case gives, in the expected column's terms.
std::string run(const Case& c) {
  // Half the numbers are x and half are y, hence the division by two for the count of points.
  const std::vector<double> xy = coordinates(c.coords);
  const int n_ind = static_cast<int>(xy.size() / 2);
  const std::map<std::string, std::string> given = fields(c.arguments);
  std::map<std::string, std::string> a = given;  // read with [], which adds empty ones
  zna_error error{};
  int status = ZNA_OK;
  std::string value;
  std::vector<double> gx = numbers(a["grid_x"]), gy = numbers(a["grid_y"]), mask;
  zna_grid grid = view(gx, gy);
  if (c.rule == "grid") {
    zna_grid_spacing s;
    zna_grid_spacing_defaults(&s);
    const std::pair<const char*, std::pair<int, double*>> keys[] = {
        {"cells", {ZNA_GRID_CELLS, &s.cells}},
        {"step", {ZNA_GRID_STEP, &s.step}},
        {"margin", {ZNA_GRID_MARGIN, &s.margin}}};
    for (const auto& [key, field] : keys) {
      if (a.count(key)) {
        // Only a key the case names sets its bit and its field; the others keep the library's
        // defaults.
        s.given |= field.first;
        *field.second = number(a[key]);
      }
    }
    int n_x = 0, n_y = 0;
    // Two calls: the first gives the counts that size the buffers, the second fills them. A
    // refusal by the first skips the second and is reported below.
    status = zna_default_grid_size(xy.data(), n_ind, &s, &n_x, &n_y, &error);
    if (status == ZNA_OK) {
      std::vector<double> x(static_cast<std::size_t>(n_x)), y(static_cast<std::size_t>(n_y));
      status = zna_default_grid(xy.data(), n_ind, &s, x.data(), n_x, y.data(), n_y, &error);
      // The expected text picks the form of the answer: one that starts with "size=" is compared
      // on counts alone, such as "size=100x46", and any other on every position.
      value = c.expected.rfind("size=", 0) == 0
                  ? "size=" + std::to_string(n_x) + "x" + std::to_string(n_y)
                  : "x=" + text(x) + ";y=" + text(y);
    }
  } else if (c.rule == "check") {
    // The grid points into mask, which is declared outside this branch so that it is still alive
    // at the call.
    if (a.count("mask")) {
      mask = numbers(a["mask"]);
      grid.mask = mask.data();
    }
    status = zna_check_grid(&grid, &error);
    value = "ok";
  } else if (c.rule == "corners") {
    // Room for the case in which every point is a corner. The corners come back as x, y pairs,
    // unlike the input, which holds all x before all y.
    std::vector<double> corners(xy.size());
    int n = 0;
    status = zna_convex_hull(xy.data(), n_ind, corners.data(), &n, &error);
    value = "corners=";
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
      value += (k ? "|" : "") + text({corners[2 * k]}) + " " + text({corners[2 * k + 1]});
    }
  } else if (c.rule == "hull" || c.rule == "near") {
    // Masks hold 0 or 1, so a cell the library failed to write shows up as -1 in the result.
    mask.assign(gx.size() * gy.size(), -1.0);
    status = c.rule == "hull" ? zna_hull_mask(xy.data(), n_ind, &grid, mask.data(), &error)
                              : zna_near_mask(xy.data(), n_ind, &grid, number(a["distance"]),
                                              mask.data(), &error);
    value = "mask=" + text(mask);
  } else if (c.rule == "mask") {
    int rule = -1;
    double distance = 0.0;
    status = zna_parse_mask(a["choice"].c_str(), &rule, &distance, &error);
    const char* names[] = {"other", "none", "hull", "near"};
    // The names are indexed by the rule's value, so their order must match the library's
    // constants. A value outside the table, including the initial -1, reads as "other".
    value = std::string("rule=") + names[rule >= 0 && rule < 4 ? rule : 0];
    if (rule == ZNA_MASK_NEAR) value += ";distance=" + text({distance});
  } else if (c.rule == "layer") {
    char name[64];
    status = zna_layer_name(std::atoi(a["layer"].c_str()), a["variable"].c_str(),
                            a["allele"].c_str(), name, sizeof name, nullptr, &error);
    value = std::string("name=") + name;
  } else if (c.rule == "support") {
    zna_support_thresholds t;
    zna_support_thresholds_defaults(&t);
    // This loops over given, not a, because a has gained empty grid_x and grid_y entries that
    // would be passed on as thresholds. Keys are applied in sorted order and the first refusal
    // ends the work.
    for (const auto& [key, v] : given) {
      if (status == ZNA_OK) status = zna_support_threshold_set(&t, key.c_str(), number(v), &error);
    }
    value = "thresholds=" + text({t.min_sites_eff, t.min_rcond, t.min_n_eff});
  } else {
    return "unknown rule " + c.rule;
  }
  if (status == ZNA_OK) return value;
  // Oddities in a refusal are added to the returned text instead of being asserted here, so they
  // surface as a mismatch with the expected column under the case's name.
  std::string refused = "refused " + std::string(error.argument);
  if (c.rule == "check") refused += " " + std::to_string(error.index);
  // Every refusal is an argument's, and its message starts with the argument.
  if (status != ZNA_ERR_ARGUMENT) refused += " (status " + std::to_string(status) + ")";
  if (std::string(error.message).rfind(std::string(error.argument) + ": ", 0) != 0) {
    refused += " (message '" + std::string(error.message) + "')";
  }
  return refused;
}

// Without the check for an empty list, a missing case file would let the loop run zero times and
// the test pass.
TEST(GridRules, SharedCases) {
  const std::vector<Case> cases = read_cases();
  ASSERT_FALSE(cases.empty()) << "no cases read from " << ZONARIS_GRID_CASES;
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.name;
}

// Carathéodory: a point lies in the convex hull of a set in the plane exactly
// when it lies in a triangle of three of its points.
bool in_some_triangle(const std::vector<double>& xy, std::size_t n, double px, double py) {
  // The cross product of a to b with a to the point; its sign tells the side of the line. From (0,
  // 0) to (10, 0), the point (3, 2) gives 10 * 2 - 0 * 3 = 20, so it is on the left.
  const auto side = [&](std::size_t a, std::size_t b) {
    return (xy[b] - xy[a]) * (py - xy[n + a]) - (xy[n + b] - xy[n + a]) * (px - xy[a]);
  };
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      for (std::size_t c = b + 1; c < n; ++c) {
        const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        // The three corners may run clockwise or anticlockwise, so all signs non-negative and all
        // non-positive both count as inside. Zero is allowed in both, which puts the border
        // inside.
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
      }
    }
  }
  return false;
}

TEST(GridRules, HullAndNearMasksMatchBruteForce) {
  // The fixed seed repeats the same points on each run, so a failing trial number can be
  // reproduced.
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> u(-50.0, 50.0);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 3 + trial % 9;
    std::vector<double> xy(2 * static_cast<std::size_t>(n));
    for (double& v : xy) v = u(rng);
    std::vector<double> gx(23), gy(17);
    // The axes reach 60 where the points stop at 50, which lets cells fall outside the hull. They
    // are left unsorted, so the masks may not rely on ascending positions.
    for (double& v : gx) v = u(rng) * 1.2;
    for (double& v : gy) v = u(rng) * 1.2;
    const zna_grid grid = view(gx, gy);
    std::vector<double> hull(gx.size() * gy.size()), near(hull.size());
    const double d = 4.0 + trial;
    ASSERT_EQ(zna_hull_mask(xy.data(), n, &grid, hull.data(), nullptr), ZNA_OK);
    ASSERT_EQ(zna_near_mask(xy.data(), n, &grid, d, near.data(), nullptr), ZNA_OK);
    for (std::size_t j = 0; j < gy.size(); ++j) {
      for (std::size_t i = 0; i < gx.size(); ++i) {
        // x runs fastest: with 23 columns, i = 2 and j = 1 is cell 25. The two axes differ in
        // length, so swapping them would show.
        const std::size_t cell = i + gx.size() * j;
        const std::size_t m = static_cast<std::size_t>(n);
        EXPECT_EQ(hull[cell], in_some_triangle(xy, m, gx[i], gy[j]) ? 1.0 : 0.0)
            << "trial " << trial << " cell " << i << ", " << j;
        double nearest = INFINITY;
        for (std::size_t k = 0; k < m; ++k) {
          nearest = std::min(nearest, std::hypot(xy[k] - gx[i], xy[m + k] - gy[j]));
        }
        if (std::fabs(nearest - d) > 1e-9 * d) {  // clear of the rounding at the border
          EXPECT_EQ(near[cell], nearest <= d ? 1.0 : 0.0) << "trial " << trial;
        }
      }
    }
  }
}

TEST(GridRules, DefaultGridIsEvenlySpacedAndCentredOnThePaddedExtent) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 2 + trial % 7;
    // The scale runs from 1e-4 to 1e4, so a fixed absolute tolerance inside the library would be
    // exposed.
    const double scale = std::pow(10.0, trial % 9 - 4);
    std::vector<double> xy(2 * static_cast<std::size_t>(n));
    for (double& v : xy) v = (u(rng) - 0.3) * scale;
    zna_grid_spacing s;
    zna_grid_spacing_defaults(&s);
    // The two settings follow different periods, so the trials cover both, either one and neither.
    // At least 2 cells are asked for, which keeps cells - 1 below from being zero.
    if (trial % 3 == 0) {
      s.given |= ZNA_GRID_CELLS;
      s.cells = 2 + trial % 50;
    }
    if (trial % 2 == 0) {
      s.given |= ZNA_GRID_MARGIN;
      s.margin = u(rng) * scale;
    }
    int n_x = 0, n_y = 0;
    ASSERT_EQ(zna_default_grid_size(xy.data(), n, &s, &n_x, &n_y, nullptr), ZNA_OK);
    std::vector<double> x(static_cast<std::size_t>(n_x)), y(static_cast<std::size_t>(n_y));
    ASSERT_EQ(zna_default_grid(xy.data(), n, &s, x.data(), n_x, y.data(), n_y, nullptr), ZNA_OK);

    const auto [x_lo, x_hi] = std::minmax_element(xy.begin(), xy.begin() + n);
    const auto [y_lo, y_hi] = std::minmax_element(xy.begin() + n, xy.end());
    const double width = *x_hi - *x_lo, height = *y_hi - *y_lo;
    // The expected values are worked out here independently of the library. For a width of 10, a
    // height of 3.05 and no settings, the margin is 0.5, the longer side 11 and the step 11 / 99 =
    // 0.111.
    const double margin = (s.given & ZNA_GRID_MARGIN) ? s.margin : 0.05 * std::max(width, height);
    const double longer = std::max(width, height) + 2.0 * margin;
    const double cells = (s.given & ZNA_GRID_CELLS) ? s.cells : 100.0;
    const double step = longer / (cells - 1.0);
    // The longer side holds exactly `cells` positions, from one end to the other.
    EXPECT_EQ(std::max(n_x, n_y), static_cast<int>(cells)) << "trial " << trial;
    // Relative to the extent, as the trials span many orders of magnitude.
    const double tol = 1e-9 * longer;
    const auto check_axis = [&](const std::vector<double>& v, double lo, double hi) {
      for (std::size_t k = 1; k < v.size(); ++k) EXPECT_NEAR(v[k] - v[k - 1], step, tol);
      // The gap left at both ends must be equal. A padded height of 4.05 with a step of 0.111
      // holds 36 steps, which cover 4, leaving 0.025 at each end.
      EXPECT_NEAR((v.front() - (lo - margin)) - ((hi + margin) - v.back()), 0.0, tol);
      EXPECT_GE(v.front(), lo - margin - tol);
      EXPECT_LT((hi + margin) - v.back(), step);  // no room left for another position
    };
    check_axis(x, *x_lo, *x_hi);
    check_axis(y, *y_lo, *y_hi);
  }
}

TEST(GridRules, CallerBuffersAndStructsAreRespected) {
  const std::vector<double> xy = {0.0, 10.0, 0.0, 0.0, 0.0, 5.0};
  double x[3], y[2];
  zna_error error{};
  // Sizes other than the grid's are refused, not overrun.
  EXPECT_EQ(zna_default_grid(xy.data(), 3, nullptr, x, 3, y, 2, &error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "n_x");

  char name[8] = "";
  std::size_t length = 0;
  // The full name has 17 characters and cannot fit in 8. The call refuses, yet still reports the
  // whole length, so a caller can learn how large a buffer to bring.
  EXPECT_EQ(
      zna_layer_name(ZNA_LAYER_TRAIT, "wing length", nullptr, name, sizeof name, &length, &error),
      ZNA_ERR_ARGUMENT);
  EXPECT_EQ(length, std::string("trait-wing_length").size());

  // A caller compiled with a shorter thresholds struct gets no byte past it.
  struct {
    zna_support_thresholds t;
    double guard;
  } short_struct{};
  // The size says the struct ends just before min_rcond. Setting that threshold must still succeed
  // but leave the -7.0 marker alone; 0.5 there would mean the size was ignored.
  short_struct.t.size = offsetof(zna_support_thresholds, min_rcond);
  short_struct.t.min_rcond = -7.0;
  EXPECT_EQ(zna_support_threshold_set(&short_struct.t, "rcond", 0.5, &error), ZNA_OK);
  EXPECT_EQ(short_struct.t.min_rcond, -7.0);
}

}  // namespace
