/*
 * Reads a table of distances from grid cells to individuals into one flat array, checking it on
 * the way. The header and the size are checked before the array is allocated, each row as it is
 * stored, and the coverage of the mask once all rows are in, since rows may come in any order.
 */
#include "distances.hpp"

#include <cmath>
#include <limits>

#include "csv_table.hpp"
#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// NaN fails the comparison with its own floor, and infinity fails the upper limit. The range is
// checked before the cast because converting an out-of-range double to int is undefined.
int index_in(const CsvTable& t, const CsvRow& row, std::size_t c, int limit) {
  const auto v = parse_number(row.fields[c]);
  if (!v || *v != std::floor(*v) || *v < 0.0 || *v >= static_cast<double>(limit)) {
    input_error(t.where(row, c) + ": '" + row.fields[c] + "' is not a grid index from 0 to " +
                std::to_string(limit - 1));
  }
  return static_cast<int>(*v);
}

}  // namespace

std::vector<double> read_distances(const std::string& path, const Grid& grid,
                                   const std::vector<double>& mask, int n_ind, char separator) {
  const CsvTable t = read_csv(path, separator);
  if (t.header.size() < 2 || t.header[0] != "i" || t.header[1] != "j") {
    input_error(path + ": the first two columns must be 'i' and 'j', the grid indices of a cell");
  }
  // Only the number of distance columns is checked, not their names, so columns in another order
  // than the sample table go unnoticed.
  const std::size_t given = t.header.size() - 2;
  if (given != static_cast<std::size_t>(n_ind)) {
    input_error(path + ": " + std::to_string(given) + " distance columns, but the sample table has " +
                std::to_string(n_ind) + " individuals; give one column per individual, in table order");
  }
  const auto n = static_cast<std::size_t>(n_ind);
  // Multiplied as doubles so that the product cannot wrap before it is compared. 1000 individuals
  // on 3,000,000 cells make 3e9 and are refused.
  if (static_cast<double>(n) * static_cast<double>(grid.cells()) > 2147483647.0) {
    input_error(path + ": individuals times grid cells exceed the library's 32-bit offsets; "
                "use a coarser grid");
  }
  // Cells without a row keep NaN, which the last check allows only where the mask is not 1.
  std::vector<double> dist(n * grid.cells(), std::numeric_limits<double>::quiet_NaN());
  std::vector<bool> seen(grid.cells(), false);
  for (const CsvRow& row : t.rows) {
    const int i = index_in(t, row, 0, grid.n_x());
    const int j = index_in(t, row, 1, grid.n_y());
    const std::size_t c = grid.index(i, j);
    if (seen[c]) {
      input_error(path + ":" + std::to_string(row.line) + ": cell (" + std::to_string(i) + ", " +
                  std::to_string(j) + ") is listed twice");
    }
    seen[c] = true;
    for (std::size_t k = 0; k < n; ++k) {
      const std::string& text = row.fields[k + 2];
      const auto d = parse_number(text);
      if (!d || !std::isfinite(*d) || *d < 0.0) {
        input_error(t.where(row, k + 2) + ": distance '" + text +
                    "' is not a finite, non-negative number");
      }
      // Individuals run fastest, so a cell's distances are contiguous: with 3 individuals,
      // individual 1 of cell 2 lands at 1 + 3 * 2 = 7.
      dist[k + n * c] = *d;
    }
  }
  for (int j = 0; j < grid.n_y(); ++j) {
    for (int i = 0; i < grid.n_x(); ++i) {
      const std::size_t c = grid.index(i, j);
      if (mask[c] == 1.0 && !seen[c]) {
        input_error(path + ": no distances for cell (" + std::to_string(i) + ", " +
                    std::to_string(j) + "), which the mask admits");
      }
    }
  }
  return dist;
}

}  // namespace zmap
