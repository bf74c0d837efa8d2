// A delimited text table with a header row, kept as text so that each reader
// decides what a cell means and can name the line and column of a bad one.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zmap {

struct CsvRow {
  std::size_t line = 0;   // 1-based line of the file where the row starts
  std::size_t begin = 0;  // its first byte in the file, where it can be read again
  // Views of the table's text (see CsvTable::text), valid while the table
  // or a copy of it lives: of every column, or of the table's kept ones
  // (CsvTable::field).
  std::vector<std::string_view> fields;
};

// The text of a table, which its rows' fields view: the file as read, and the
// quoted fields that differ from their text (a doubled quote stands for one).
struct CsvText {
  std::string file;
  std::deque<std::string> unquoted;
};

struct CsvTable {
  std::string path;
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
  char separator = ',';
  // Held by the table and shared by its copies, so that a row's fields never
  // outlive the text they view; no field is copied out of the file, which for
  // a large table would take twice its memory in small strings.
  std::shared_ptr<const CsvText> text;
  // Each column's place among a row's fields, or none when its fields were
  // not kept (to be read again row by row, see reread_rows).
  static constexpr std::size_t not_kept = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slots;

  // The field of a row in a kept column.
  std::string_view field(const CsvRow& row, std::size_t column) const {
    return row.fields[slots[column]];
  }

  std::optional<std::size_t> column(const std::string& name) const;
  // Like column(), but a missing column is an input error naming the file
  // and the columns it does have; `role` says what the column was wanted for.
  std::size_t require_column(const std::string& name, const std::string& role) const;
  // "file:line: column 'name' (n)" for messages about one cell.
  std::string where(const CsvRow& row, std::size_t column) const;
};

// Reads a table in the common CSV dialect: fields separated by `separator`,
// optionally quoted with '"' (a doubled quote inside stands for one), LF or
// CRLF line ends, an optional UTF-8 byte order mark. Unquoted fields are
// trimmed of blanks; blank lines are skipped. Every row must have as many
// fields as the header; header names must be unique and non-empty. A NUL
// byte is an error; errors about a one-column table suggest --separator
// when the column holds ';', a tab or '|'. A large table without quotes is
// parsed on up to `threads` threads, with the same result and errors.
// `kept` names the columns whose fields the rows keep (those not in the
// header are passed over); empty keeps every column. A wide table whose
// cells are read a few rows at a time is so held as its text only.
CsvTable read_csv(const std::string& path, char separator, unsigned threads = 1,
                  const std::vector<std::string>& kept = {});

// The same, from text already in memory (`path` only names it in messages),
// which the table keeps.
CsvTable parse_csv(std::string text, const std::string& path, char separator, unsigned threads = 1,
                   const std::vector<std::string>& kept = {});

// Copies of the quoted fields that differ from their text (a doubled quote),
// which fields read again view; kept as long as those views.
struct CsvRereadText {
  std::vector<std::deque<std::string>> pieces;
};

// Reads rows [first, first + count) of a table again, every column, on up to
// `threads` threads: each(r, fields) for each row r, the fields viewing the
// table's text or `copies`. The table parsed them once, so nothing can fail.
void reread_rows(
    const CsvTable& table, std::size_t first, std::size_t count, unsigned threads,
    CsvRereadText& copies,
    const std::function<void(std::size_t, const std::vector<std::string_view>&)>& each);

}  // namespace zmap
