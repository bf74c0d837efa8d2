/*
 * Turns a CSV table of individuals into parallel arrays of IDs and x and y values, plus a map from
 * ID to row. Both entry points parse the text first and share one checking routine, which settles
 * the columns, then the IDs, then the numbers. Index i therefore means the same individual in all
 * three arrays and in the map.
 */
#include "input/coordinates.hpp"

#include <cstddef>
#include <vector>

#include "errors.hpp"
#include "input/csv_table.hpp"
#include "input/text_cells.hpp"

namespace zmap {

namespace {

Coordinates from_table(const CsvTable& t, const CoordinateColumns& columns) {
  const std::size_t ci = t.require_column(columns.id, "the individuals' IDs (--id)");
  const std::size_t cx = t.require_column(columns.x, "the x coordinates (--x)");
  const std::size_t cy = t.require_column(columns.y, "the y coordinates (--y)");
  // Header names are unique, so equal indexes mean the same name was given for two roles.
  if (ci == cx || ci == cy || cx == cy) {
    usage_error(t.path + ": --id, --x and --y must name three different columns");
  }
  Coordinates c;
  c.path = t.path;
  c.columns = columns;
  std::vector<std::size_t> line_of;
  for (const CsvRow& row : t.rows) {
    // Both callers keep every column, so a column's number is also its place in row.fields.
    const std::string id(row.fields[ci]);
    if (id.empty()) input_error(t.where(row, ci) + ": empty ID");
    // The size before the push is this row's index; for a duplicate, it->second leads to the
    // earlier row's line.
    const auto [it, fresh] = c.row_of.emplace(id, c.ids.size());
    if (!fresh) {
      input_error(t.where(row, ci) + ": ID " + quoted(id) + " is listed twice (also on line " +
                  std::to_string(line_of[it->second]) + ")");
    }
    line_of.push_back(row.line);
    c.ids.push_back(id);
  }
  if (c.ids.empty()) input_error(t.path + ": the table has a header but no rows");
  // The coordinates by the library's rule, as a sample table's are read.
  const TextCells cells(t, {cx, cy});
  // All x values come first, then all y: with 3 individuals, x fills 0 to 2 and y fills 3 to 5.
  std::vector<double> xy(2 * c.ids.size());
  zna_error error;
  cells.check(zna_read_coordinates(cells.table(), xy.data(), &error), error);
  c.x.assign(xy.begin(), xy.begin() + static_cast<std::ptrdiff_t>(c.ids.size()));
  c.y.assign(xy.begin() + static_cast<std::ptrdiff_t>(c.ids.size()), xy.end());
  return c;
}

}  // namespace

Coordinates read_coordinates(const std::string& path, const CoordinateColumns& columns,
                             char separator) {
  return from_table(read_csv(path, separator), columns);
}

Coordinates parse_coordinates(const std::string& text, const std::string& path,
                              const CoordinateColumns& columns, char separator) {
  return from_table(parse_csv(text, path, separator), columns);
}

}  // namespace zmap
