#include "output/outline_paths.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace zmap {

namespace {

struct Edge {
  std::size_t from;
  std::size_t to;
};

// The edges of the outline, each between two corners numbered a + (n_x + 1) b,
// and for every corner the edges that meet there (at most four).
struct OutlineEdges {
  std::vector<Edge> edges;
  std::vector<std::array<std::size_t, 4>> at;
  std::vector<unsigned char> count;

  explicit OutlineEdges(std::size_t corners) : at(corners), count(corners, 0) {}

  void add(std::size_t u, std::size_t v) {
    const std::size_t e = edges.size();
    edges.push_back({u, v});
    at[u][count[u]++] = e;
    at[v][count[v]++] = e;
  }
};

}  // namespace

std::vector<std::vector<CellCorner>> outline_paths(int n_x, int n_y,
                                                   const std::function<bool(int, int)>& inside) {
  std::vector<std::vector<CellCorner>> paths;
  if (n_x <= 0 || n_y <= 0) return paths;
  const std::size_t row = static_cast<std::size_t>(n_x) + 1;
  const auto corner = [row](int a, int b) {
    return static_cast<std::size_t>(a) + row * static_cast<std::size_t>(b);
  };
  const auto in = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < n_x && j < n_y && inside(i, j);
  };
  OutlineEdges outline(row * (static_cast<std::size_t>(n_y) + 1));
  for (int j = 0; j < n_y; ++j) {
    for (int i = 0; i < n_x; ++i) {
      if (!in(i, j)) continue;
      if (!in(i - 1, j)) outline.add(corner(i, j), corner(i, j + 1));
      if (!in(i + 1, j)) outline.add(corner(i + 1, j), corner(i + 1, j + 1));
      if (!in(i, j - 1)) outline.add(corner(i, j), corner(i + 1, j));
      if (!in(i, j + 1)) outline.add(corner(i, j + 1), corner(i + 1, j + 1));
    }
  }

  std::vector<bool> used(outline.edges.size(), false);
  // Follows unused edges from the last corner of `path` until none is left.
  const auto extend = [&](std::vector<std::size_t>& path) {
    for (;;) {
      const std::size_t end = path.back();
      std::size_t next = outline.edges.size();
      for (unsigned char k = 0; k < outline.count[end]; ++k) {
        if (!used[outline.at[end][k]]) {
          next = outline.at[end][k];
          break;
        }
      }
      if (next == outline.edges.size()) return;
      used[next] = true;
      const Edge& e = outline.edges[next];
      path.push_back(e.from == end ? e.to : e.from);
    }
  };
  for (std::size_t first = 0; first < outline.edges.size(); ++first) {
    if (used[first]) continue;
    used[first] = true;
    std::vector<std::size_t> path{outline.edges[first].from, outline.edges[first].to};
    extend(path);
    // The first edge may lie inside a chain: go on from its other end too.
    std::vector<std::size_t> back{path.rbegin(), path.rend()};
    extend(back);
    std::vector<CellCorner> corners;
    corners.reserve(back.size());
    for (const std::size_t c : back) {
      corners.push_back({static_cast<int>(c % row), static_cast<int>(c / row)});
    }
    paths.push_back(std::move(corners));
  }
  return paths;
}

}  // namespace zmap
