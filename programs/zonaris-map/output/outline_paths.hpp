#pragma once

#include <functional>
#include <vector>

namespace zmap {

// A corner of the grid's cells: corner (a, b) is the lower left of cell
// (a, b), so a runs from 0 to n_x and b from 0 to n_y.
struct CellCorner {
  int a;
  int b;
  bool operator==(const CellCorner& o) const { return a == o.a && b == o.b; }
};

// The outline of the cells for which `inside(i, j)` holds, as polylines of
// cell corners: every edge between an inside cell and one outside (or off the
// grid) appears in exactly one polyline, and consecutive edges are joined, so
// that a dash pattern runs along the outline instead of restarting at every
// cell side. A closed outline ends on its first corner. The order depends on
// the cells alone.
std::vector<std::vector<CellCorner>> outline_paths(int n_x, int n_y,
                                                   const std::function<bool(int, int)>& inside);

}  // namespace zmap
