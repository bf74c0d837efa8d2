// Direction of a slope vector: twice its polar angle, so that a vector and its
// opposite give the same value (an axis, not a sense).
#include <cmath>

#include "regression/regression.hpp"
#include "zonaris.h"

namespace zonaris::regression {

namespace {

// Literal approximations of pi and 2 pi, not the double nearest pi: they are
// part of the interface and show at the ends of the range.
constexpr double kHalfTurn = 3.1415926;
constexpr double kTurn = 6.2831852;

}  // namespace

double direction(double a, double b) noexcept {
  if (a == 0.0) return b > 0.0 ? kHalfTurn : -kHalfTurn;
  double r;
  if (a > 0.0) {
    r = 2.0 * std::atan(b / a);
  } else if (a < 0.0) {
    r = 2.0 * (std::atan(b / a) + kHalfTurn);
  } else {
    return a;  // NaN passes through unchanged
  }
  return r > kHalfTurn ? r - kTurn : r;
}

}  // namespace zonaris::regression

extern "C" double direction(double a, double b) { return zonaris::regression::direction(a, b); }
