// Turning a fuzzer's bytes into library arguments.
//
// Sizes stay small so that one input runs in microseconds, but every kind of
// size the interface admits is reachable: zero, negative (down to INT_MIN) and,
// where nothing is allocated or read because of it, huge. Values mix the codes
// the library tests by equality (-1.0, 0.0, -0.0, 1.0) with NaN, infinities,
// extremes and raw bit patterns.
#ifndef ZONARIS_FUZZ_SUPPORT_FUZZ_INPUT_HPP
#define ZONARIS_FUZZ_SUPPORT_FUZZ_INPUT_HPP

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "support/checks.hpp"

namespace zonaris::fuzz {

class Input {
 public:
  Input(const std::uint8_t* bytes, std::size_t size) : provider_(bytes, size) {}

  int pick(int count) { return provider_.ConsumeIntegralInRange<int>(0, count - 1); }
  bool chance(int percent) { return provider_.ConsumeIntegralInRange<int>(0, 99) < percent; }
  int in_range(int lo, int hi) { return provider_.ConsumeIntegralInRange<int>(lo, hi); }
  int any_int() { return provider_.ConsumeIntegral<int>(); }

  // A count: usually within [lo, hi], sometimes just below zero or INT_MIN.
  int count(int lo, int hi) {
    switch (pick(16)) {
      case 0: return std::numeric_limits<int>::min();
      case 1: return in_range(-3, -1);
      default: return in_range(lo, hi);
    }
  }

  // Any double, biased toward the values the library compares against.
  double value() {
    switch (pick(8)) {
      case 0: return special();
      case 1: return in_range(-4, 4);
      case 2: return raw();
      default: return provider_.ConsumeFloatingPointInRange<double>(-100.0, 100.0);
    }
  }

  // A map coordinate or distance: mostly an ordinary number.
  double ordinary(double lo, double hi) {
    if (chance(6)) return special();
    if (chance(10)) return in_range(static_cast<int>(lo), static_cast<int>(hi));
    return provider_.ConsumeFloatingPointInRange<double>(lo, hi);
  }

  // A bandwidth: positive and moderate, or anything at all.
  double bandwidth() {
    if (chance(75)) return provider_.ConsumeFloatingPointInRange<double>(0.05, 20.0);
    if (chance(30)) return -provider_.ConsumeFloatingPointInRange<double>(0.05, 20.0);
    return value();
  }

  // A mask value: admitted most of the time, otherwise anything that is not
  // exactly 1.0 (or, rarely, 1.0 reached by another route).
  double mask() {
    if (chance(70)) return 1.0;
    static const double excluded[] = {
        0.0, -0.0, 2.0, 0.5, -1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), nan(), 1.0};
    return provider_.PickValueInArray(excluded);
  }

  // A dominant score: mostly one of the two classes.
  double score() {
    static const double scores[] = {0.0, 1.0, 0.0, 1.0, -0.0, 2.0, 0.5, -1.0, nan()};
    return chance(90) ? provider_.PickValueInArray(scores) : value();
  }

  // A quantitative observation: missing (-1.0) now and then.
  double observation() { return chance(15) ? -1.0 : value(); }

  // An allele code for a locus whose codes start at `first` and number
  // `n_alleles`: mostly in range, else missing, a neighbour's code, a
  // fraction, NaN, infinite or huge.
  double allele_code(double first, int n_alleles) {
    if (chance(70) && n_alleles > 0) return first + in_range(0, n_alleles - 1);
    switch (pick(8)) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return first + in_range(-3, (n_alleles > 0 ? n_alleles : 0) + 3);
      case 3: return first + in_range(0, 4) + 0.5;
      case 4: return std::ldexp(1.0, in_range(31, 70));
      case 5: return -std::ldexp(1.0, in_range(31, 70));
      case 6: return special();
      default: return raw();
    }
  }

 private:
  static double nan() { return std::numeric_limits<double>::quiet_NaN(); }

  double special() {
    static const double specials[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        2.0,
        0.5,
        nan(),
        -nan(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        1e-300,
        1e300,
        std::nextafter(-1.0, 0.0),
        std::nextafter(1.0, 2.0),
        3.1415926,
    };
    return provider_.PickValueInArray(specials);
  }

  // Any bit pattern but the sentinel, which must stay recognisable in outputs:
  // not even a signalling NaN that arithmetic would quieten into it.
  double raw() {
    constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 51;
    const auto bits = provider_.ConsumeIntegral<std::uint64_t>();
    if ((bits | kQuietBit) == kSentinelBits) return nan();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  FuzzedDataProvider provider_;
};

}  // namespace zonaris::fuzz

#endif
