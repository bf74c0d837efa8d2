/*
 * Converts between text and doubles for options, data and messages. Reading goes through the
 * analysis library's parser; the list and range reader builds on it, stripping blanks and refusing
 * non-finite values. Writing has two paths: an exact one for data and a shortened one for people.
 */
#include "numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "errors.hpp"
#include "zonaris_analysis.h"

namespace zmap {

std::optional<double> parse_number(std::string_view text) {
  // The one rule of the analysis library, so that options and tables read alike.
  double value = 0.0;
  if (zna_parse_number(text.data(), text.size(), &value, nullptr) != ZNA_OK) return std::nullopt;
  return value;
}

void append_number(std::string& text, double value) {
  if (std::isnan(value)) {
    text += "NaN";
  } else if (std::isinf(value)) {
    text += value > 0 ? "Inf" : "-Inf";
  } else {
    char buffer[64];
    // Without a precision argument, to_chars writes the fewest digits that read back to the same
    // double, whatever the locale.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc()) {
      text.append(buffer, ptr);
    } else {
      text += "NaN";
    }
  }
}

std::string format_number(double value) {
  std::string text;
  append_number(text, value);
  return text;
}

namespace {

std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<double> finite_number(std::string_view s) {
  auto v = parse_number(strip(s));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> parse_value_list(std::string_view text, std::vector<double>& values) {
  values.clear();
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const std::size_t colon2 = text.find(':', colon + 1);
    if (colon2 == std::string_view::npos || text.find(':', colon2 + 1) != std::string_view::npos) {
      return "a range is written start:stop:step";
    }
    const auto start = finite_number(text.substr(0, colon));
    const auto stop = finite_number(text.substr(colon + 1, colon2 - colon - 1));
    const auto step = finite_number(text.substr(colon2 + 1));
    if (!start || !stop || !step) return "start, stop and step must be finite numbers";
    if (*step <= 0.0) return "the step must be positive";
    if (*stop < *start) return "stop lies below start";
    // The tiny factor makes up for division that lands just under a whole number: for 0:0.3:0.1
    // the quotient is 2.9999999999999996, which would floor to 2 and lose the stop. With it the
    // count is 4.
    const double count = std::floor((*stop - *start) / *step * (1.0 + 1e-12)) + 1.0;
    // Must come before the cast to int, which is undefined for a count too large for it; an
    // infinite count is caught here too.
    if (count > 1e6) return "the range has more than a million values";
    for (int i = 0; i < static_cast<int>(count); ++i) {
      // Multiplying from the start keeps rounding errors from adding up along the range.
      values.push_back(*start + static_cast<double>(i) * *step);
    }
    return std::nullopt;
  }
  std::size_t begin = 0;
  // With <= a trailing comma still yields one last, empty field to check.
  while (begin <= text.size()) {
    std::size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    const auto v = finite_number(text.substr(begin, end - begin));
    if (!v) return quoted(strip(text.substr(begin, end - begin))) + " is not a finite number";
    values.push_back(*v);
    begin = end + 1;
  }
  return std::nullopt;
}

std::string rounded(double value) {
  char buffer[64];
  const double size = std::fabs(value);
  if (std::isfinite(value) && size >= 1e-3 && size < 1e12) {
    // Plain decimals, never an exponent, at least four significant digits:
    // 15479 m rather than 1.548e+04.
    const int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(size))));
    // 16.57 has a log10 of about 1.2, so it gets 3 - 1 = 2 decimals; 0.5 gets 4 and prints as
    // 0.5000 before trimming.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // Zeros are trimmed only behind a decimal point, so 15000 keeps its own while 100.0 becomes
    // 100.
    if (text.find('.') != std::string::npos) {
      text.erase(text.find_last_not_of('0') + 1);
      if (text.back() == '.') text.pop_back();
    }
    return text;
  } else {
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
  }
  return buffer;
}

}  // namespace zmap
