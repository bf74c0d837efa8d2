#include "input/csv_table.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <set>
#include <system_error>
#include <thread>

#include "errors.hpp"

namespace zmap {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Trims in place and hands the text over, leaving `s` empty for reuse.
std::string take_trimmed(std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && is_blank(s[e - 1])) --e;
  s.resize(e);
  std::size_t b = 0;
  while (b < e && is_blank(s[b])) ++b;
  if (b > 0) s.erase(0, b);
  std::string out = std::move(s);
  s.clear();
  return out;
}

class Parser {
 public:
  // Reads text[begin, end), whose first line is numbered `line`; a byte
  // order mark is skipped at the start of the text.
  Parser(const std::string& text, const std::string& path, char separator, std::size_t begin = 0,
         std::size_t end = std::string::npos, std::size_t line = 1)
      : text_(text), path_(path), sep_(separator), end_(std::min(end, text.size())), pos_(begin),
        line_(line) {
    if (begin == 0 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    for (const char c : {sep_, '"', '\n', '\r'}) special_[static_cast<unsigned char>(c)] = true;
  }

  std::size_t position() const { return pos_; }
  std::size_t line() const { return line_; }

  // Fields to expect per record, so that a row is allocated once.
  void expect_fields(std::size_t count) { expected_ = count; }

  // The next non-blank record, or false at the end of the text.
  bool next(CsvRow& row) {
    while (pos_ < end_) {
      row.line = line_;
      row.fields.clear();
      row.fields.reserve(expected_);
      if (read_record(row.fields)) return true;
    }
    return false;
  }

 private:
  // Reads one record up to and including its line end. Returns false for a
  // blank line, which is skipped.
  bool read_record(std::vector<std::string>& fields) {
    std::string field;
    bool quoted = false;
    bool any_content = false;
    const std::size_t start_line = line_;
    while (pos_ < end_) {
      if (!quoted) {
        // Ordinary characters in one piece: most fields hold nothing else.
        std::size_t end = pos_;
        while (end < end_ && !special_[static_cast<unsigned char>(text_[end])]) {
          any_content = any_content || !is_blank(text_[end]);
          ++end;
        }
        if (field.empty() && end < end_ && text_[end] == sep_) {
          // A whole unquoted field: kept straight from the text, trimmed.
          std::size_t b = pos_;
          std::size_t e = end;
          while (b < e && is_blank(text_[b])) ++b;
          while (e > b && is_blank(text_[e - 1])) --e;
          fields.emplace_back(text_, b, e - b);
          pos_ = end + 1;
          any_content = true;
          continue;
        }
        field.append(text_, pos_, end - pos_);
        pos_ = end;
        if (pos_ == end_) break;
      }
      const char c = text_[pos_];
      if (c == '"' && trimmed(field).empty() && !quoted) {
        field.clear();
        read_quoted(field, start_line);
        quoted = true;
        any_content = true;
        continue;
      }
      ++pos_;
      if (c == sep_) {
        fields.push_back(quoted ? std::move(field) : take_trimmed(field));
        field.clear();
        quoted = false;
        any_content = true;
        continue;
      }
      if (c == '\n' || c == '\r') {
        if (c == '\r' && pos_ < end_ && text_[pos_] == '\n') ++pos_;
        ++line_;
        break;
      }
      if (quoted) {
        if (!is_blank(c)) {
          input_error(path_ + ":" + std::to_string(start_line) +
                      ": text after the closing quote of a field");
        }
        continue;
      }
      field.push_back(c);
      if (!is_blank(c)) any_content = true;
    }
    if (!any_content) return false;
    fields.push_back(quoted ? std::move(field) : take_trimmed(field));
    return true;
  }

  // Reads a quoted field starting at the opening quote; it may span lines.
  void read_quoted(std::string& field, std::size_t start_line) {
    ++pos_;
    while (pos_ < end_) {
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < end_ && text_[pos_] == '"') {
          field.push_back('"');
          ++pos_;
          continue;
        }
        return;
      }
      if (c == '\n') ++line_;
      field.push_back(c);
    }
    input_error(path_ + ":" + std::to_string(start_line) + ": a quoted field is never closed");
  }

  const std::string& text_;
  const std::string& path_;
  char sep_;
  bool special_[256] = {};  // the separator, the quote and the line ends
  std::size_t expected_ = 0;
  std::size_t end_;
  std::size_t pos_;
  std::size_t line_;
};

// The records of text[begin, end) on up to `threads` threads, each taking a
// piece that ends after a line feed; in order, with the pieces' line numbers
// counted from 0 and the line ends of each piece. Only for text without
// quotes, where every line feed ends a record: nothing in it can then fail
// to parse.
struct Pieces {
  std::vector<std::vector<CsvRow>> rows;
  std::vector<std::size_t> lines;
};

Pieces parse_pieces(const std::string& text, const std::string& path, char separator,
                    std::size_t fields, std::size_t begin, std::size_t end, unsigned threads) {
  std::vector<std::size_t> cuts{begin};
  const std::size_t size = (end - begin) / threads;
  for (unsigned p = 1; p < threads; ++p) {
    const std::size_t feed = text.find('\n', std::max(cuts.back(), begin + p * size));
    if (feed == std::string::npos || feed + 1 >= end) break;
    cuts.push_back(feed + 1);
  }
  cuts.push_back(end);
  const std::size_t count = cuts.size() - 1;
  Pieces pieces{std::vector<std::vector<CsvRow>>(count), std::vector<std::size_t>(count)};
  std::vector<std::exception_ptr> failures(count);  // out of memory, say
  auto parse = [&](std::size_t p) {
    try {
      Parser parser(text, path, separator, cuts[p], cuts[p + 1], 0);
      parser.expect_fields(fields);
      CsvRow row;
      while (parser.next(row)) pieces.rows[p].push_back(std::move(row));
      pieces.lines[p] = parser.line();
    } catch (...) {
      failures[p] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  std::size_t next = 1;
  for (; next < count; ++next) {
    try {
      pool.emplace_back(parse, next);
    } catch (const std::system_error&) {
      break;  // fewer threads; this one parses the rest
    }
  }
  parse(0);
  for (std::size_t p = next; p < count; ++p) parse(p);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return pieces;
}

// Text below this size is parsed on one thread: starting threads would cost
// more than they save.
constexpr std::size_t kParallelBytes = 1 << 20;

// A table that holds one column is most often separated by another
// character than the one given; say which one it seems to be.
std::string separator_hint(const std::vector<std::string>& header, char separator) {
  if (header.size() != 1) return "";
  for (const char c : {';', '\t', '|'}) {
    if (c == separator || header[0].find(c) == std::string::npos) continue;
    const std::string shown = c == '\t' ? "tab" : "'" + std::string(1, c) + "'";
    return " (the header is one column that holds " + shown + "; if the fields are separated by " +
           (c == '\t' ? "tabs" : shown) + ", pass --separator " + (c == '\t' ? "tab" : shown) + ")";
  }
  return "";
}

// A NUL byte cuts every message that quotes the text after it, and a text
// table never holds one: most often the file is UTF-16 or not text at all.
void refuse_nul_bytes(const std::string& text, const std::string& path) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string::npos) return;
  const auto line =
      1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
  input_error(path + ":" + std::to_string(line) + ": a NUL byte (\\0) at byte " +
              std::to_string(nul + 1) +
              ", which no text table holds; is the file UTF-16 or binary? Save it as UTF-8 text");
}

}  // namespace

std::optional<std::size_t> CsvTable::column(const std::string& name) const {
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (header[c] == name) return c;
  }
  return std::nullopt;
}

std::size_t CsvTable::require_column(const std::string& name, const std::string& role) const {
  if (auto c = column(name)) return *c;
  std::string have;
  for (const auto& h : header) have += (have.empty() ? "'" : ", '") + h + "'";
  input_error(path + ": no column '" + name + "' for " + role + "; the header has " + have +
              separator_hint(header, separator));
}

std::string CsvTable::where(const CsvRow& row, std::size_t c) const {
  return path + ":" + std::to_string(row.line) + ": column '" + header[c] + "' (" +
         std::to_string(c + 1) + ")";
}

CsvTable parse_csv(const std::string& text, const std::string& path, char separator,
                   unsigned threads) {
  refuse_nul_bytes(text, path);
  CsvTable table;
  table.path = path;
  table.separator = separator;
  Parser parser(text, path, separator);
  CsvRow row;
  if (!parser.next(row)) input_error(path + ": the file is empty; expected a header row");
  table.header = row.fields;
  std::set<std::string> seen;
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    const std::string& name = table.header[c];
    if (name.empty()) {
      input_error(path + ":" + std::to_string(row.line) + ": column " + std::to_string(c + 1) +
                  " of the header has no name");
    }
    if (!seen.insert(name).second) {
      input_error(path + ":" + std::to_string(row.line) + ": the header names column '" + name +
                  "' twice");
    }
  }
  const auto add = [&](CsvRow& record) {
    if (record.fields.size() != table.header.size()) {
      input_error(path + ":" + std::to_string(record.line) + ": " +
                  std::to_string(record.fields.size()) + " fields where the header has " +
                  std::to_string(table.header.size()) + separator_hint(table.header, separator));
    }
    table.rows.push_back(std::move(record));
  };
  const std::size_t body = parser.position();
  if (threads > 1 && text.size() - body >= kParallelBytes &&
      text.find('"', body) == std::string::npos) {
    Pieces pieces = parse_pieces(text, path, separator, table.header.size(), body, text.size(),
                                 threads);
    std::size_t line = parser.line();
    for (std::size_t p = 0; p < pieces.rows.size(); ++p) {
      for (CsvRow& record : pieces.rows[p]) {
        record.line += line;
        add(record);
      }
      line += pieces.lines[p];
    }
    return table;
  }
  parser.expect_fields(table.header.size());
  while (parser.next(row)) add(row);
  return table;
}

CsvTable read_csv(const std::string& path, char separator, unsigned threads) {
  std::ifstream in(path, std::ios::binary);
  if (!in) input_error(path + ": cannot open the file for reading");
  // In pieces into one string sized for the file when its size is known: no
  // stream buffer copy of a big table, and no growing copies.
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) text.reserve(static_cast<std::size_t>(size));
  in.clear();
  char piece[1 << 16];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    text.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) input_error(path + ": read error");
  return parse_csv(text, path, separator, threads);
}

}  // namespace zmap
