// Files keyed by grid cell (a mask file, a distance file): rows that name a
// cell by its 0-based indices i and j, each cell at most once.
#pragma once

#include <cstddef>
#include <vector>

#include "grid/grid.hpp"
#include "input/csv_table.hpp"

namespace zmap {

class ListedCells {
 public:
  explicit ListedCells(const Grid& grid) : grid_(grid), seen_(grid.cells(), false) {}

  // The cell index of the row's indices in columns ci and cj; an index off
  // the grid is an input error naming the row.
  std::size_t cell(const CsvTable& table, const CsvRow& row, std::size_t ci, std::size_t cj) const;
  // Notes that the row lists `cell`; a cell listed a second time is an input
  // error naming the row.
  void mark(const CsvTable& table, const CsvRow& row, std::size_t cell);

  bool listed(std::size_t cell) const { return seen_[cell]; }

 private:
  const Grid& grid_;
  std::vector<bool> seen_;
};

}  // namespace zmap
