/*
 * Turns a column of labels into one stratum code per individual, with the library's own rule doing
 * the numbering. Both entry points find the columns, list the table rows in the order of the
 * individuals and pass them to number_strata, so code i belongs to individual i.
 */
#include "input/strata.hpp"

#include <new>
#include <unordered_map>

#include "errors.hpp"
#include "input/text_cells.hpp"

namespace zmap {

namespace {

// Numbers the labels of the chosen rows, one per individual, by the library's
// strata rule.
std::vector<int> number_strata(const CsvTable& table, std::size_t c,
                               std::vector<const CsvRow*> rows) {
  const TextCells cells(table, std::move(rows), {c});
  std::vector<int> strata(static_cast<std::size_t>(cells.table()->n_rows));
  zna_error error;
  const int status = zna_code_strata(cells.cells(), cells.table()->n_rows, strata.data(), &error);
  // A negative row means the fault lies in the strata as a whole and not in one cell, so the
  // message names the column here; check would name just the file.
  if (status == ZNA_ERR_DATA && error.row < 0) {
    input_error(table.path + ": column '" + table.header[c] + "' " + error.message);
  }
  cells.check(status, error);
  return strata;
}

}  // namespace

std::vector<int> read_strata(const CsvTable& table, const std::string& column) {
  const std::size_t c = table.require_column(column, "the permutation strata (--strata)");
  return number_strata(table, c, every_row(table));
}

std::vector<int> read_strata_of(const CsvTable& table, const std::string& id_column,
                                const std::string& column, const std::vector<std::string>& ids) {
  const std::size_t c = table.require_column(column, "the permutation strata (--strata)");
  const std::size_t id = table.require_column(id_column, "the individuals' IDs");
  std::unordered_map<std::string, const CsvRow*> row_of;
  // emplace keeps the first row of an ID that occurs twice. The pointers refer into table.rows,
  // which must stay unchanged until the codes are made.
  for (const CsvRow& row : table.rows) row_of.emplace(table.field(row, id), &row);
  std::vector<const CsvRow*> rows;
  // Rows follow the order of ids and not of the table, and table rows whose ID is not asked for
  // are left out.
  for (const std::string& name : ids) {
    const auto it = row_of.find(name);
    if (it == row_of.end()) {
      input_error(table.path + ": no row for individual '" + name + "', so it has no stratum");
    }
    rows.push_back(it->second);
  }
  return number_strata(table, c, std::move(rows));
}

}  // namespace zmap
