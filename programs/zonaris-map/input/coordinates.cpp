/*
 * Turns a parsed CSV table into parallel vectors of IDs, x and y, plus a map from each ID to its
 * index in them. Reading from a file and from memory differ only in how the table is made; both go
 * through from_table, which stops at the first bad row.
 */
#include "input/coordinates.hpp"

#include <cmath>

#include "errors.hpp"
#include "input/csv_table.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

double coordinate(const CsvTable& t, const CsvRow& row, std::size_t c) {
  const std::string_view text = row.fields[c];
  const auto v = parse_number(text);
  if (!v) {
    input_error(t.where(row, c) + ": coordinate '" + std::string(text) + "' is not a number" +
                (text.empty() || text == "NA" ? " (coordinates cannot be missing)" : ""));
  }
  if (!std::isfinite(*v)) {
    input_error(t.where(row, c) + ": coordinate '" + std::string(text) + "' is not finite");
  }
  return *v;
}

Coordinates from_table(const CsvTable& t, const CoordinateColumns& columns) {
  const std::size_t ci = t.require_column(columns.id, "the individuals' IDs (--id)");
  const std::size_t cx = t.require_column(columns.x, "the x coordinates (--x)");
  const std::size_t cy = t.require_column(columns.y, "the y coordinates (--y)");
  // Also catches one column name given for two roles.
  if (ci == cx || ci == cy || cx == cy) {
    usage_error(t.path + ": --id, --x and --y must name three different columns");
  }
  Coordinates c;
  c.path = t.path;
  c.columns = columns;
  std::vector<std::size_t> line_of;
  for (const CsvRow& row : t.rows) {
    // Copied because the field is a view into the table's text, which the result does not keep.
    const std::string id(row.fields[ci]);
    if (id.empty()) input_error(t.where(row, ci) + ": empty ID");
    // emplace leaves an existing entry alone, so on a repeat it->second is the first row's index,
    // and line_of gives that row's line.
    const auto [it, fresh] = c.row_of.emplace(id, c.ids.size());
    if (!fresh) {
      input_error(t.where(row, ci) + ": ID '" + id + "' is listed twice (also on line " +
                  std::to_string(line_of[it->second]) + ")");
    }
    // Grows in step with ids, so one index serves both.
    line_of.push_back(row.line);
    c.ids.push_back(id);
    c.x.push_back(coordinate(t, row, cx));
    c.y.push_back(coordinate(t, row, cy));
  }
  if (c.ids.empty()) input_error(t.path + ": the table has a header but no rows");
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
