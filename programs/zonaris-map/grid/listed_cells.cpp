/*
 * Turns a row's i and j into a cell index and remembers which cells have been named. Callers pass
 * the result of cell() to mark(), then ask listed() once the rows are read.
 */
#include "grid/listed_cells.hpp"

#include <cmath>
#include <string>

#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

int index_in(const CsvTable& t, const CsvRow& row, std::size_t c, int limit) {
  const auto v = parse_number(row.fields[c]);
  // Accepts 2 or 2.0 but not 2.5. NaN fails the floor comparison and infinity the limit, so the
  // cast below stays in range.
  if (!v || *v != std::floor(*v) || *v < 0.0 || *v >= static_cast<double>(limit)) {
    input_error(t.where(row, c) + ": " + quoted(row.fields[c]) + " is not a grid index from 0 to " +
                std::to_string(limit - 1));
  }
  return static_cast<int>(*v);
}

}  // namespace

std::size_t ListedCells::cell(const CsvTable& t, const CsvRow& row, std::size_t ci,
                              std::size_t cj) const {
  const int i = index_in(t, row, ci, grid_.n_x());
  const int j = index_in(t, row, cj, grid_.n_y());
  return grid_.index(i, j);
}

void ListedCells::mark(const CsvTable& t, const CsvRow& row, std::size_t c) {
  if (seen_[c]) {
    const std::size_t n_x = grid_.x.size();
    // Undoes Grid::index: with 4 columns, cell 9 is (9 % 4, 9 / 4) = (1, 2).
    input_error(t.path + ":" + std::to_string(row.line) + ": cell (" + std::to_string(c % n_x) +
                ", " + std::to_string(c / n_x) + ") is listed twice");
  }
  seen_[c] = true;
}

}  // namespace zmap
