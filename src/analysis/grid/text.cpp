/*
 * Spells out NaN and both infinities first, so that the 64-byte buffer only has to hold the
 * shortest form of a finite number.
 */
#include "analysis/grid/text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zonaris::analysis::grid {

std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

}  // namespace zonaris::analysis::grid
