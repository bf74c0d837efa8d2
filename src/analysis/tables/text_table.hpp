// A host's table of text cells as the table rules read it.
#ifndef ZONARIS_SRC_ANALYSIS_TABLES_TEXT_TABLE_HPP
#define ZONARIS_SRC_ANALYSIS_TABLES_TEXT_TABLE_HPP

#include <cstddef>
#include <string>
#include <string_view>

#include "analysis/refusal.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::tables {

struct TextTable {
  std::size_t n_rows = 0;
  std::size_t n_columns = 0;
  const zna_text* cells = nullptr;  // column-major
  const char* const* names = nullptr;

  // A host's missing cell (NULL text) reads as the empty cell, which every
  // rule takes as missing.
  std::string_view cell(std::size_t row, std::size_t column) const {
    const zna_text& t = cells[row + n_rows * column];
    return t.text == nullptr ? std::string_view() : std::string_view(t.text, t.length);
  }
  std::string name(std::size_t column) const {
    return names == nullptr || names[column] == nullptr ? std::to_string(column + 1)
                                                        : std::string(names[column]);
  }
};

// A refused cell: the argument "cells", its row and column.
[[noreturn]] inline void refuse_cell(std::size_t row, std::size_t column, std::string message) {
  throw Refusal(ZNA_ERR_DATA, "cells", std::move(message), -1, static_cast<long long>(row),
                static_cast<long long>(column));
}

// A refusal about a column as a whole (row -1).
[[noreturn]] inline void refuse_column(std::size_t column, std::string message) {
  throw Refusal(ZNA_ERR_DATA, "cells", std::move(message), -1, -1, static_cast<long long>(column));
}

// True for a cell that stands for a missing value, score or stratum: empty or NA.
inline bool is_missing_token(std::string_view text) { return text.empty() || text == "NA"; }

}  // namespace zonaris::analysis::tables

#endif
