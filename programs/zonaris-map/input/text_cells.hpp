// A table's cells handed to the analysis library's table rules as text, and
// the library's refusals worded for the command line: the file, its line and
// the column, and the options as flags.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "input/csv_table.hpp"
#include "zonaris_analysis.h"

namespace zmap {

// Views of chosen rows and columns of a table, column-major, as the library
// reads them; valid while the table lives.
class TextCells {
 public:
  TextCells(const CsvTable& table, std::vector<const CsvRow*> rows,
            std::vector<std::size_t> columns);
  // Every row.
  TextCells(const CsvTable& table, std::vector<std::size_t> columns);

  const zna_text_table* table() const { return &table_; }
  const zna_text* cells() const { return cells_.data(); }

  // Ends the run with the library's refusal in `error` (whose row and column
  // are those of these cells), unless `status` is ZNA_OK.
  void check(int status, const zna_error& error) const;

 private:
  const CsvTable& source_;
  std::vector<const CsvRow*> rows_;
  std::vector<std::size_t> columns_;
  std::vector<zna_text> cells_;
  std::vector<const char*> names_;
  zna_text_table table_;
};

// Ends the run with the library's refusal in `error` about the cells of
// these rows and columns of a table (its row and column counting them),
// unless `status` is ZNA_OK.
void check_cells(int status, const zna_error& error, const CsvTable& table,
                 const std::vector<const CsvRow*>& rows, const std::vector<std::size_t>& columns);

// Every row of a table, as the rows of its cells.
std::vector<const CsvRow*> every_row(const CsvTable& table);

// The library's message with "{--flag value}" written as the flag, and
// "{on row R}" as the line of rows[R] in the file.
std::string in_command_terms(const std::string& message, const std::vector<const CsvRow*>& rows);

}  // namespace zmap
