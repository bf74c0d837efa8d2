#include "output/colour_map.hpp"

#include <cmath>

namespace zmap {

namespace {

// Eleven evenly spaced samples of viridis; linear interpolation between them
// stays within a few units of the full 256-entry table.
constexpr unsigned stops[11] = {0x440154, 0x482475, 0x414487, 0x355F8D, 0x2A788E, 0x21908C,
                                0x22A884, 0x44BF70, 0x7AD151, 0xBDDF26, 0xFDE725};

Rgb unpack(unsigned hex) {
  return {static_cast<double>((hex >> 16) & 0xFFu) / 255.0,
          static_cast<double>((hex >> 8) & 0xFFu) / 255.0,
          static_cast<double>(hex & 0xFFu) / 255.0};
}

}  // namespace

Rgb viridis(double t) {
  if (!(t > 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  const double pos = t * 10.0;
  const int k = pos >= 10.0 ? 9 : static_cast<int>(pos);
  const double f = pos - static_cast<double>(k);
  const Rgb a = unpack(stops[k]);
  const Rgb b = unpack(stops[k + 1]);
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

}  // namespace zmap
