/*
 * Loads a file into one string and cuts text into lines and blank-separated fields. The pieces are
 * views into the caller's text, so it must outlive them unchanged.
 */
#include "input/text_lines.hpp"

#include <fstream>
#include <sstream>

#include "errors.hpp"

namespace zmap {

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) input_error(path + ": cannot open the file for reading");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) input_error(path + ": read error");
  return text.str();
}

bool TextLines::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', pos_);
  if (end == std::string_view::npos) end = text_.size();
  line = text_.substr(pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Steps over the newline: "a\n" leaves pos_ at 2, the size, so no extra empty line follows.
  // Without a final newline pos_ ends one past the size, which the >= test covers.
  pos_ = end + 1;
  ++number_;
  return true;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> blank_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && is_blank(line[p])) ++p;
    // Trailing blanks end the line here, without an empty last field.
    if (p == line.size()) break;
    std::size_t e = p;
    while (e < line.size() && !is_blank(line[e])) ++e;
    fields.push_back(line.substr(p, e - p));
    p = e;
  }
  return fields;
}

}  // namespace zmap
