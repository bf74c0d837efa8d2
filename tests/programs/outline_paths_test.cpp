#include "output/outline_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace zmap {
namespace {

using Corner = std::pair<int, int>;
using Side = std::pair<Corner, Corner>;  // corners in ascending order

bool at(const std::vector<bool>& inside, int n_x, int i, int j) {
  return inside[static_cast<std::size_t>(i + n_x * j)];
}

Side side(Corner u, Corner v) { return u < v ? Side{u, v} : Side{v, u}; }

// Every cell side between an inside cell and an outside one, found cell by cell.
std::multiset<Side> sides_by_cell(int n_x, int n_y, const std::vector<bool>& inside) {
  const auto in = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < n_x && j < n_y && at(inside, n_x, i, j);
  };
  std::multiset<Side> sides;
  for (int j = 0; j < n_y; ++j) {
    for (int i = 0; i < n_x; ++i) {
      if (!in(i, j)) continue;
      if (!in(i - 1, j)) sides.insert(side({i, j}, {i, j + 1}));
      if (!in(i + 1, j)) sides.insert(side({i + 1, j}, {i + 1, j + 1}));
      if (!in(i, j - 1)) sides.insert(side({i, j}, {i + 1, j}));
      if (!in(i, j + 1)) sides.insert(side({i, j + 1}, {i + 1, j + 1}));
    }
  }
  return sides;
}

std::vector<std::vector<CellCorner>> paths_of(int n_x, int n_y, const std::vector<bool>& inside) {
  return outline_paths(n_x, n_y, [&](int i, int j) { return at(inside, n_x, i, j); });
}

// The polylines cover every outline side exactly once, with unit steps only.
void expect_cover(int n_x, int n_y, const std::vector<bool>& inside) {
  std::multiset<Side> traced;
  for (const auto& path : paths_of(n_x, n_y, inside)) {
    ASSERT_GE(path.size(), 2u);
    for (std::size_t k = 1; k < path.size(); ++k) {
      const Corner u{path[k - 1].a, path[k - 1].b}, v{path[k].a, path[k].b};
      ASSERT_EQ(std::abs(u.first - v.first) + std::abs(u.second - v.second), 1);
      traced.insert(side(u, v));
    }
  }
  EXPECT_EQ(traced, sides_by_cell(n_x, n_y, inside));
}

TEST(OutlinePaths, ABlockIsOneClosedLoop) {
  const int n = 4;
  std::vector<bool> inside(static_cast<std::size_t>(n * n), false);
  for (const auto& [i, j] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}}) {
    inside[static_cast<std::size_t>(i + n * j)] = true;
  }
  const auto paths = paths_of(n, n, inside);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].size(), 9u);  // eight sides, back to the first corner
  EXPECT_EQ(paths[0].front(), paths[0].back());
  expect_cover(n, n, inside);
}

TEST(OutlinePaths, CoverEveryOutlineSideOnceForAnyShape) {
  // Cells that touch at a corner only, cells on the grid's border, holes, a
  // whole grid, an empty one, single rows and columns.
  std::mt19937 random(7);
  for (const auto& [n_x, n_y] : {std::pair{1, 1}, {1, 6}, {6, 1}, {5, 5}, {13, 9}}) {
    for (const double share : {0.0, 0.3, 0.5, 0.8, 1.0}) {
      std::bernoulli_distribution draw(share);
      std::vector<bool> inside(static_cast<std::size_t>(n_x * n_y));
      for (std::size_t c = 0; c < inside.size(); ++c) inside[c] = draw(random);
      SCOPED_TRACE(testing::Message() << n_x << " x " << n_y << ", share " << share);
      expect_cover(n_x, n_y, inside);
    }
  }
  std::vector<bool> chequer(16);
  for (std::size_t c = 0; c < 16; ++c) chequer[c] = (c % 4 + c / 4) % 2 == 0;
  expect_cover(4, 4, chequer);
}

}  // namespace
}  // namespace zmap
