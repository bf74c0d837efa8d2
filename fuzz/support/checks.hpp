// What every fuzz target asserts beyond "no sanitizer report": inputs come
// back unchanged, outputs are written only where allowed, and results agree
// with a plain oracle.
//
// Arrays are exact-size heap blocks, so AddressSanitizer reports any access
// past the length the counts imply. Elements the library must not read at all
// (other cells' distances, other loci's columns, a matrix whose product is not
// formed) are poisoned, which turns a read of them into a report as well.
#ifndef ZONARIS_FUZZ_SUPPORT_CHECKS_HPP
#define ZONARIS_FUZZ_SUPPORT_CHECKS_HPP

#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "support/raw_bits.hpp"

namespace zonaris::fuzz {

using zonaris::test::bits;
using zonaris::test::Result;

// A quiet NaN with a payload no computation produces: a surface cell that
// still holds it was not written.
constexpr std::uint64_t kSentinelBits = 0x7ffbadc0ffee0001ULL;

inline double sentinel() {
  double v;
  std::memcpy(&v, &kSentinelBits, sizeof v);
  return v;
}

inline bool is_sentinel(double v) { return bits(v) == kSentinelBits; }

// Equal bits, except that any two NaNs match: which NaN payload survives an
// operation depends on operand order, which the interface does not fix.
inline bool same_value(double a, double b) {
  return bits(a) == bits(b) ||
         (std::isnan(a) && std::isnan(b) && !is_sentinel(a) && !is_sentinel(b));
}

[[noreturn]] inline void fail(const char* what, long index = -1, double expected = 0.0,
                              double actual = 0.0) {
  std::fprintf(stderr, "zonaris fuzz check failed: %s", what);
  if (index >= 0) {
    std::fprintf(stderr, " at element %ld: expected %a (%.17g), got %a (%.17g)", index, expected,
                 expected, actual, actual);
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

inline void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

inline void expect_same(const double* expected, const double* actual, std::size_t count,
                        const char* what) {
  for (std::size_t e = 0; e < count; ++e) {
    if (!same_value(expected[e], actual[e]))
      fail(what, static_cast<long>(e), expected[e], actual[e]);
  }
}

// An exact-size heap array of T whose ranges can be made unreadable.
template <class T>
class Array {
 public:
  explicit Array(std::size_t count) : data_(new T[count]), count_(count) {}
  ~Array() { allow_all(); }
  Array(Array&& other) noexcept : data_(std::move(other.data_)), count_(other.count_) {
    other.count_ = 0;
  }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  // An empty array is passed as a null pointer, as a host's empty vector
  // may be: the library must neither read it nor offset it.
  T* data() { return count_ != 0 ? data_.get() : nullptr; }
  const T* data() const { return count_ != 0 ? data_.get() : nullptr; }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t e) { return data_[e]; }
  const T& operator[](std::size_t e) const { return data_[e]; }

  // Any access to elements [first, first + count) is reported until allow_all.
  void forbid(std::size_t first, std::size_t count) {
    if (first >= count_ || count == 0) return;
    if (count > count_ - first) count = count_ - first;
    ASAN_POISON_MEMORY_REGION(data_.get() + first, count * sizeof(T));
  }
  void forbid_all() { forbid(0, count_); }
  void allow_all() {
    if (data_) ASAN_UNPOISON_MEMORY_REGION(data_.get(), count_ * sizeof(T));
  }

  std::vector<T> snapshot() const { return std::vector<T>(data_.get(), data_.get() + count_); }

  // Bit for bit what it was: the library never writes its inputs.
  void expect_unchanged(const std::vector<T>& before, const char* what) const {
    if (count_ != 0 && std::memcmp(before.data(), data_.get(), count_ * sizeof(T)) != 0) fail(what);
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t count_;
};

using Doubles = Array<double>;
using Ints = Array<int>;

// Elements a count implies: a negative count means no array at all.
inline std::size_t elements(long long a, long long b = 1, long long c = 1) {
  if (a <= 0 || b <= 0 || c <= 0) return 0;
  return static_cast<std::size_t>(a * b * c);
}

}  // namespace zonaris::fuzz

#endif
