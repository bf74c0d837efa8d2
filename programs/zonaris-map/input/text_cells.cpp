/*
 * Lays out chosen cells of a CSV table as the library's text table, and turns the library's
 * refusals into messages about the user's file. The constructor builds the views; check hands a
 * status, with the same rows and columns, to check_cells, which uses in_command_terms for the
 * wording.
 */
#include "input/text_cells.hpp"

#include <new>

#include "errors.hpp"

namespace zmap {

std::vector<const CsvRow*> every_row(const CsvTable& table) {
  std::vector<const CsvRow*> rows;
  rows.reserve(table.rows.size());
  for (const CsvRow& row : table.rows) rows.push_back(&row);
  return rows;
}

TextCells::TextCells(const CsvTable& table, std::vector<const CsvRow*> rows,
                     std::vector<std::size_t> columns)
    : source_(table), rows_(std::move(rows)), columns_(std::move(columns)) {
  cells_.reserve(rows_.size() * columns_.size());
  // Column by column: 3 rows and columns {4, 1} put column 4 in cells 0 to 2 and column 1 in cells
  // 3 to 5.
  for (const std::size_t c : columns_) {
    names_.push_back(table.header[c].c_str());
    for (const CsvRow* row : rows_) {
      const std::string_view field = table.field(*row, c);
      cells_.push_back({field.data(), field.size()});
    }
  }
  zna_text_table_defaults(&table_);
  table_.n_rows = static_cast<int>(rows_.size());
  table_.n_columns = static_cast<int>(columns_.size());
  // Taken once both vectors are full, because growing a vector can move its storage and leave
  // these pointers dangling.
  table_.cells = cells_.data();
  table_.names = names_.data();
}

TextCells::TextCells(const CsvTable& table, std::vector<std::size_t> columns)
    : TextCells(table, every_row(table), std::move(columns)) {}

void TextCells::check(int status, const zna_error& error) const {
  check_cells(status, error, source_, rows_, columns_);
}

void check_cells(int status, const zna_error& error, const CsvTable& source,
                 const std::vector<const CsvRow*>& rows, const std::vector<std::size_t>& columns) {
  if (status == ZNA_OK) return;
  if (status == ZNA_ERR_NOMEM) throw std::bad_alloc();
  // Any other status is raised as a logic_error, a mistake in the call, and is not laid to the
  // user's table.
  if (status != ZNA_ERR_DATA) {
    throw std::logic_error(std::string("table rules: ") + error.argument + ": " + error.message);
  }
  const std::string message = in_command_terms(error.message, rows);
  if (error.row >= 0 && error.column >= 0) {
    // The library's row and column count the cells it was given, so both go through the lists to
    // reach the table's own row and column.
    input_error(source.where(*rows[static_cast<std::size_t>(error.row)],
                             columns[static_cast<std::size_t>(error.column)]) +
                ": " + message);
  }
  input_error(source.path + ": " + message);
}

std::string in_command_terms(const std::string& message, const std::vector<const CsvRow*>& rows) {
  std::string out;
  std::size_t at = 0;
  while (at < message.size()) {
    const std::size_t open = message.find('{', at);
    const std::size_t close = open == std::string::npos ? open : message.find('}', open);
    // Reached with no brace left or with one that is never closed; the rest is then copied as it
    // stands.
    if (close == std::string::npos) {
      out.append(message, at, std::string::npos);
      break;
    }
    out.append(message, at, open - at);
    const std::string token = message.substr(open + 1, close - open - 1);
    static const std::string on_row = "on row ";
    if (token.compare(0, on_row.size(), on_row) == 0) {
      const std::size_t row = std::stoul(token.substr(on_row.size()));
      out += "on line " + std::to_string(row < rows.size() ? rows[row]->line : row + 1);
    } else {
      out += token;  // "{--flag value}" is already the command line's spelling
    }
    at = close + 1;
  }
  return out;
}

}  // namespace zmap
