// Bit-exact comparison helpers for tests.
#ifndef ZONARIS_TESTS_SUPPORT_BITS_HPP
#define ZONARIS_TESTS_SUPPORT_BITS_HPP

#include <gtest/gtest.h>

#include "support/raw_bits.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zonaris::test {

// Prints the value twice: in hexadecimal floating point, which is exact, and with 17 significant
// digits, enough to tell any two finite doubles apart.
inline std::string show(double v) {
  // The longest finite text fits: `-0x1.fffffffffffffp+1023` and `-1.7976931348623157e+308` take
  // 24 characters each, so with the space, the parentheses and the terminator 52 bytes are used.
  char text[64];
  std::snprintf(text, sizeof text, "%a (%.17g)", v, v);
  return text;
}

// Same bits: distinguishes -0.0 from 0.0 and compares NaNs by payload.
inline ::testing::AssertionResult same_bits(double expected, double actual) {
  if (bits(expected) == bits(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << show(expected) << ", got " << show(actual);
}

inline ::testing::AssertionResult same_bits(const double* expected, const double* actual,
                                            std::size_t count) {
  // Stops at the first mismatch, so the message names the lowest differing index; a count of zero
  // succeeds without reading either pointer.
  for (std::size_t e = 0; e < count; ++e) {
    if (bits(expected[e]) != bits(actual[e])) {
      return ::testing::AssertionFailure() << "element " << e << ": expected " << show(expected[e])
                                           << ", got " << show(actual[e]);
    }
  }
  return ::testing::AssertionSuccess();
}

// `actual` carries no length, so it must hold at least `expected.size()` doubles.
inline ::testing::AssertionResult same_bits(const std::vector<double>& expected,
                                            const double* actual) {
  return same_bits(expected.data(), actual, expected.size());
}

inline ::testing::AssertionResult same_bits(const std::vector<double>& expected,
                                            const std::vector<double>& actual) {
  // Sizes are compared first, since the pointer overload would read past the end of a shorter
  // `actual`.
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "sizes differ: " << expected.size() << " vs " << actual.size();
  }
  return same_bits(expected.data(), actual.data(), expected.size());
}

}  // namespace zonaris::test

#endif
