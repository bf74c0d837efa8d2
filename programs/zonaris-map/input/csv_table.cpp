#include "input/csv_table.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

#include "errors.hpp"
#include "in_parallel.hpp"

namespace zmap {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

class Parser {
 public:
  // Reads text[begin, end), whose first line is numbered `line`; a byte
  // order mark is skipped at the start of the text. Quoted fields that
  // differ from their text go to `unquoted`, which may be null for text
  // without quotes.
  Parser(const std::string& text, std::deque<std::string>* unquoted, const std::string& path,
         char separator, std::size_t begin = 0, std::size_t end = std::string::npos,
         std::size_t line = 1)
      : text_(text), unquoted_(unquoted), path_(path), sep_(separator),
        end_(std::min(end, text.size())), pos_(begin), line_(line) {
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
      row.begin = pos_;
      row.fields.clear();
      row.fields.reserve(expected_);
      if (read_record(row.fields)) return true;
    }
    return false;
  }

 private:
  bool special(std::size_t at) const { return special_[static_cast<unsigned char>(text_[at])]; }

  // Reads one record up to and including its line end. Returns false for a
  // blank line, which is skipped.
  bool read_record(std::vector<std::string_view>& fields) {
    bool any_content = false;
    const std::size_t start_line = line_;
    for (;;) {
      bool quoted = false;
      const std::string_view field = read_field(start_line, quoted);
      if (quoted || !field.empty()) any_content = true;
      if (pos_ < end_ && text_[pos_] == sep_) {
        fields.push_back(field);
        any_content = true;
        ++pos_;
        continue;
      }
      if (pos_ < end_) {  // the line end: LF, CRLF or CR
        if (text_[pos_++] == '\r' && pos_ < end_ && text_[pos_] == '\n') ++pos_;
        ++line_;
      }
      if (!any_content) return false;
      fields.push_back(field);
      return true;
    }
  }

  // One field, up to the separator or the line end that follows it: a quoted
  // field (blanks allowed around it), or ordinary characters trimmed of
  // blanks, a quote among them kept as it stands.
  std::string_view read_field(std::size_t start_line, bool& quoted) {
    const std::size_t begin = pos_;
    std::size_t end = pos_;
    for (;;) {
      while (end < end_ && !special(end)) ++end;
      if (end == end_ || text_[end] != '"') break;
      if (!trimmed(std::string_view(text_).substr(begin, end - begin)).empty()) {
        ++end;
        continue;
      }
      pos_ = end;
      const std::string_view field = read_quoted(start_line);
      for (; pos_ < end_ && (!special(pos_) || text_[pos_] == '"'); ++pos_) {
        if (!is_blank(text_[pos_])) {
          input_error(path_ + ":" + std::to_string(start_line) +
                      ": text after the closing quote of a field");
        }
      }
      quoted = true;
      return field;
    }
    pos_ = end;
    return trimmed(std::string_view(text_).substr(begin, end - begin));
  }

  // Reads a quoted field starting at the opening quote; it may span lines.
  // A field without doubled quotes is viewed where it stands.
  std::string_view read_quoted(std::size_t start_line) {
    const std::size_t first = ++pos_;
    std::string* copy = nullptr;
    while (pos_ < end_) {
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < end_ && text_[pos_] == '"') {
          if (copy == nullptr) {
            unquoted_->emplace_back(text_, first, pos_ - first);  // up to one of the two
            copy = &unquoted_->back();
          } else {
            copy->push_back('"');
          }
          ++pos_;
          continue;
        }
        if (copy != nullptr) return *copy;
        return std::string_view(text_).substr(first, pos_ - 1 - first);
      }
      if (c == '\n') ++line_;
      if (copy != nullptr) copy->push_back(c);
    }
    input_error(path_ + ":" + std::to_string(start_line) + ": a quoted field is never closed");
  }

  const std::string& text_;
  std::deque<std::string>* unquoted_;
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
  // Each piece's first row of another field count than the header's, kept
  // whole for its refusal; the piece stops there.
  std::vector<std::optional<CsvRow>> miscounted;
};

// A row keeps the fields of the kept columns only (`kept`, ascending; empty
// keeps all); its field count was checked.
void keep_fields(CsvRow& row, const std::vector<std::size_t>& kept, std::vector<CsvRow>& rows) {
  if (kept.empty()) {
    rows.push_back(std::move(row));
    return;
  }
  CsvRow& out = rows.emplace_back();
  out.line = row.line;
  out.begin = row.begin;
  out.fields.reserve(kept.size());
  for (const std::size_t c : kept) out.fields.push_back(row.fields[c]);
}

Pieces parse_pieces(const std::string& text, const std::string& path, char separator,
                    std::size_t fields, const std::vector<std::size_t>& kept, std::size_t begin,
                    std::size_t end, unsigned threads) {
  std::vector<std::size_t> cuts{begin};
  const std::size_t size = (end - begin) / threads;
  for (unsigned p = 1; p < threads; ++p) {
    const std::size_t feed = text.find('\n', std::max(cuts.back(), begin + p * size));
    if (feed == std::string::npos || feed + 1 >= end) break;
    cuts.push_back(feed + 1);
  }
  cuts.push_back(end);
  const std::size_t count = cuts.size() - 1;
  Pieces pieces{std::vector<std::vector<CsvRow>>(count), std::vector<std::size_t>(count),
                std::vector<std::optional<CsvRow>>(count)};
  in_parallel(count, threads, [&](std::size_t p) {
    Parser parser(text, nullptr, path, separator, cuts[p], cuts[p + 1], 0);
    parser.expect_fields(fields);
    CsvRow row;
    while (parser.next(row)) {
      if (row.fields.size() != fields) {
        pieces.miscounted[p] = std::move(row);
        break;
      }
      keep_fields(row, kept, pieces.rows[p]);
    }
    pieces.lines[p] = parser.line();
  });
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

CsvTable parse_csv(std::string file, const std::string& path, char separator, unsigned threads,
                   const std::vector<std::string>& kept_names) {
  refuse_nul_bytes(file, path);
  auto store = std::make_shared<CsvText>();
  store->file = std::move(file);
  const std::string& text = store->file;
  CsvTable table;
  table.path = path;
  table.separator = separator;
  table.text = store;
  Parser parser(text, &store->unquoted, path, separator);
  CsvRow row;
  if (!parser.next(row)) input_error(path + ": the file is empty; expected a header row");
  table.header.assign(row.fields.begin(), row.fields.end());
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
  std::vector<std::size_t> kept;
  table.slots.assign(table.header.size(), CsvTable::not_kept);
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    const bool keep = kept_names.empty() || std::find(kept_names.begin(), kept_names.end(),
                                                      table.header[c]) != kept_names.end();
    if (!keep) continue;
    table.slots[c] = kept.size();
    kept.push_back(c);
  }
  if (kept.size() == table.header.size()) kept.clear();
  const auto refuse_count = [&](const CsvRow& record) {
    input_error(path + ":" + std::to_string(record.line) + ": " +
                std::to_string(record.fields.size()) + " fields where the header has " +
                std::to_string(table.header.size()) + separator_hint(table.header, separator));
  };
  const std::size_t body = parser.position();
  if (threads > 1 && text.size() - body >= kParallelBytes &&
      text.find('"', body) == std::string::npos) {
    Pieces pieces =
        parse_pieces(text, path, separator, table.header.size(), kept, body, text.size(), threads);
    std::size_t line = parser.line();
    for (std::size_t p = 0; p < pieces.rows.size(); ++p) {
      for (CsvRow& record : pieces.rows[p]) {
        record.line += line;
        table.rows.push_back(std::move(record));
      }
      if (pieces.miscounted[p]) {
        pieces.miscounted[p]->line += line;
        refuse_count(*pieces.miscounted[p]);
      }
      line += pieces.lines[p];
    }
    return table;
  }
  parser.expect_fields(table.header.size());
  while (parser.next(row)) {
    if (row.fields.size() != table.header.size()) refuse_count(row);
    keep_fields(row, kept, table.rows);
  }
  return table;
}

void reread_rows(
    const CsvTable& table, std::size_t first, std::size_t count, unsigned threads,
    CsvRereadText& copies,
    const std::function<void(std::size_t, const std::vector<std::string_view>&)>& each) {
  const std::size_t pieces = std::max<std::size_t>(1, std::min<std::size_t>(threads, count));
  copies.pieces.assign(pieces, {});
  in_parallel(pieces, threads, [&](std::size_t p) {
    CsvRow row;
    for (std::size_t r = first + count * p / pieces; r < first + count * (p + 1) / pieces; ++r) {
      const CsvRow& known = table.rows[r];
      Parser parser(table.text->file, &copies.pieces[p], table.path, table.separator, known.begin,
                    std::string::npos, known.line);
      parser.expect_fields(table.header.size());
      parser.next(row);
      each(r, row.fields);
    }
  });
}

CsvTable read_csv(const std::string& path, char separator, unsigned threads,
                  const std::vector<std::string>& kept) {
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
  return parse_csv(std::move(text), path, separator, threads, kept);
}

}  // namespace zmap
