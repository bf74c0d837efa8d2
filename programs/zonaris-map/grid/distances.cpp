/*
 * Reads a CSV of distances into one flat array, refusing whatever would leave a gap or a bad value
 * in it. The header is checked against the number of individuals and the size against 32-bit
 * offsets before the array is allocated. Rows then fill it through ListedCells, and a last pass
 * over the grid looks for admitted cells that no row named.
 */
#include "grid/distances.hpp"

#include <cmath>

#include "errors.hpp"
#include "grid/listed_cells.hpp"
#include "input/csv_table.hpp"
#include "numbers.hpp"

namespace zmap {

std::vector<double> read_distances(const std::string& path, const Grid& grid,
                                   const std::vector<double>& mask, int n_ind, char separator) {
  const CsvTable t = read_csv(path, separator);
  if (t.header.size() < 2 || t.header[0] != "i" || t.header[1] != "j") {
    input_error(path + ": the first two columns must be 'i' and 'j', the grid indices of a cell");
  }
  const std::size_t given = t.header.size() - 2;
  if (given != static_cast<std::size_t>(n_ind)) {
    input_error(path + ": " + std::to_string(given) +
                " distance columns, but the sample table has " + std::to_string(n_ind) +
                " individuals; give one column per individual, in table order");
  }
  const auto n = static_cast<std::size_t>(n_ind);
  // Multiplied as doubles so that the product cannot wrap before the comparison: 1000 individuals
  // on 3,000,000 cells give 3e9 and are refused.
  if (static_cast<double>(n) * static_cast<double>(grid.cells()) > 2147483647.0) {
    input_error(path + ": individuals times grid cells exceed the library's 32-bit offsets; "
                       "use a coarser grid");
  }
  // A cell left out of the file is outside the mask and never read; 0.0 keeps
  // the array one that the analysis library accepts whole.
  std::vector<double> dist(n * grid.cells(), 0.0);
  ListedCells listed(grid);
  for (const CsvRow& row : t.rows) {
    const std::size_t c = listed.cell(t, row, 0, 1);
    // Marked before any value is stored, so a repeated cell is an error rather than a silent
    // overwrite.
    listed.mark(t, row, c);
    for (std::size_t k = 0; k < n; ++k) {
      const std::string_view text = row.fields[k + 2];
      const auto d = parse_number(text);
      if (!d || !std::isfinite(*d) || *d < 0.0) {
        input_error(t.where(row, k + 2) + ": distance " + quoted(text) +
                    " is not a finite, non-negative number");
      }
      // Individuals vary fastest: with 3 of them, individual 1 of cell 2 lands at 1 + 3 * 2 = 7.
      dist[k + n * c] = *d;
    }
  }
  for (int j = 0; j < grid.n_y(); ++j) {
    for (int i = 0; i < grid.n_x(); ++i) {
      const std::size_t c = grid.index(i, j);
      // Needs one mask value per grid cell; the comparison is exact because only 1.0 admits a
      // cell.
      if (mask[c] == 1.0 && !listed.listed(c)) {
        input_error(path + ": no distances for cell (" + std::to_string(i) + ", " +
                    std::to_string(j) + "), which the mask admits");
      }
    }
  }
  return dist;
}

}  // namespace zmap
