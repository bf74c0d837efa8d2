/*
 * Reads numbers out of table text, and words numbers and fields for messages. read_number parses
 * with std::from_chars and asks beyond_largest only about a decimal that is out of range, to tell
 * overflow from underflow. finite_number narrows its result to finite values.
 */
#include "analysis/tables/numbers.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zonaris::analysis::tables {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal that from_chars found out of range is too large (else
// too small): the power of ten of its first significant digit.
bool beyond_largest(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long leading = 0;  // power of ten of the first significant digit, before the exponent
  bool found = false;
  long long integer_digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (found || text[i] != '0') {
      found = true;
      ++integer_digits;
    }
  }
  // In 123.4 the first significant digit stands for 10^2, so leading is 2.
  if (found) leading = integer_digits - 1;
  if (i < text.size() && text[i] == '.') {
    ++i;
    long long zeros = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (!found && text[i] == '0') {
        ++zeros;
      } else if (!found) {
        found = true;
        // In 0.005 two zeros follow the point, so leading is -3.
        leading = -(zeros + 1);
      }
    }
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Digits stop counting once the exponent reaches 1000000000, so a long run of them cannot
      // overflow the long long.
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The text is already known to be out of range, so the sign decides: 1e400 gives 400, 0.001e-400
  // gives -403.
  return leading + exponent > 0;
}

}  // namespace

Number read_number(std::string_view text) {
  // One sign at most: from_chars takes '-' but not '+'.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this +-5 would be read as -5, since from_chars accepts the minus left at the front.
    if (!text.empty() && text.front() == '-') return {};
  }
  if (text.empty() || text.front() == '+') return {};
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Tested before the range error, so 1e400x is not a number rather than an overflow.
  if (ptr != end) return {};
  if (ec == std::errc::result_out_of_range) {
    return {beyond_largest(text) ? Reading::overflow : Reading::underflow, 0.0};
  }
  if (ec != std::errc()) return {};
  return {Reading::number, value};
}

bool finite_number(std::string_view text, double& value) {
  const Number n = read_number(text);
  if (n.reading != Reading::number || !std::isfinite(n.value)) return false;
  value = n.value;
  return true;
}

std::string shortest_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("NaN");
}

std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 40;
  if (text.size() <= shown) return "'" + std::string(text) + "'";
  // The text is longer than 40 bytes here, so text[cut] exists. A two-byte character at bytes 39
  // and 40 moves the cut back to 39 and is left out whole.
  std::size_t cut = shown;
  // Back up to the start of a UTF-8 sequence (continuation bytes are 10xxxxxx).
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(text.substr(0, cut)) + "\xE2\x80\xA6' (" + std::to_string(text.size()) +
         " bytes)";
}

const char* reading_problem(Reading reading) {
  switch (reading) {
    case Reading::overflow: return "is too large for a double";
    case Reading::underflow: return "is too small for a double (it would read as 0)";
    default: return "is not a number";
  }
}

}  // namespace zonaris::analysis::tables
