// Viridis, a perceptually uniform colour map that stays readable in grey and
// for the common forms of colour blindness.
#pragma once

namespace zmap {

struct Rgb {
  double r, g, b;  // 0 to 1
};

// t from 0 (dark blue) to 1 (yellow); clamped.
Rgb viridis(double t);

}  // namespace zmap
