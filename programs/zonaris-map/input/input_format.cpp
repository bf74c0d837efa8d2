/*
 * Turns a --format value or a file's extension into the reader to use. parse_format answers an
 * unknown name with nullopt and leaves the error to its caller, while detect_format cannot fail: a
 * path with no known ending is a table.
 */
#include "input/input_format.hpp"

#include <algorithm>
#include <cctype>

namespace zmap {

const char* format_name(InputFormat format) {
  switch (format) {
    case InputFormat::table: return "table";
    case InputFormat::vcf: return "vcf";
    case InputFormat::genepop: return "genepop";
    case InputFormat::plink: return "plink";
  }
  return "?";
}

std::optional<InputFormat> parse_format(const std::string& name) {
  if (name == "table" || name == "csv") return InputFormat::table;
  if (name == "vcf" || name == "bcf") return InputFormat::vcf;
  if (name == "genepop") return InputFormat::genepop;
  if (name == "plink") return InputFormat::plink;
  return std::nullopt;
}

namespace {

bool ends_with(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

}  // namespace

InputFormat detect_format(const std::string& path) {
  std::string lower = path;
  // std::tolower is undefined for a negative char, so each byte passes through unsigned char
  // first.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Whole endings are compared: X.VCF.GZ, lowered above, is VCF, but x.csv.gz falls through to
  // table.
  for (const char* e : {".vcf", ".vcf.gz", ".vcf.bgz", ".bcf"}) {
    if (ends_with(lower, e)) return InputFormat::vcf;
  }
  if (ends_with(lower, ".gen") || ends_with(lower, ".genepop")) return InputFormat::genepop;
  if (ends_with(lower, ".bed")) return InputFormat::plink;
  return InputFormat::table;
}

}  // namespace zmap
