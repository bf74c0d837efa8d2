// A double's bit pattern and an owner for arrays from malloc: the pieces of
// bit-exact checking that need no test framework, shared by the unit tests
// and the fuzz targets.
#ifndef ZONARIS_TESTS_SUPPORT_RAW_BITS_HPP
#define ZONARIS_TESTS_SUPPORT_RAW_BITS_HPP

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zonaris::test {

inline std::uint64_t bits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

struct Free {
  void operator()(double* p) const { std::free(p); }
};
// An array a building block returned, released with free (which also lets
// AddressSanitizer check that it came from malloc).
using Result = std::unique_ptr<double, Free>;

}  // namespace zonaris::test

#endif
