// Plain text files taken line by line, with the line numbers messages need.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zmap {

// The whole file; an input error when it cannot be read.
std::string read_text_file(const std::string& path);

// The lines of a text, LF or CRLF ended, numbered from 1.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  // The next line without its line end, or false at the end of the text.
  bool next(std::string_view& line);
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

std::string_view trim_blanks(std::string_view s);

// The fields of a line separated by runs of spaces and tabs.
std::vector<std::string_view> blank_fields(std::string_view line);

}  // namespace zmap
