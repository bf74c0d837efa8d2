// What the pictures colour and the ridges follow. The raw magnitude's
// variance is largest at the edge of the samples, where few individuals weigh
// on a cell, so it ranks those cells high for their noise alone; a standardised
// surface does not: the studentised statistic of a tested surface, or else
// the magnitude over its noise scale. The tables and rasters keep the raw
// magnitude beside them.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.hpp"

namespace zmap {

struct ShownValues {
  const std::vector<double>& values;  // per cell, NaN where there is none
  std::string label;                  // for the colour bar; empty: the surface's own
  bool magnitude = false;             // the raw magnitude, in the surface's units
};

// A surface made without its standardised values (as some tests make them)
// shows its magnitude.
inline ShownValues shown_values(const Surface& s) {
  if (!s.p.empty() && !s.z.empty()) return {s.z, "studentised statistic z", false};
  if (!s.noise_scaled.empty()) return {s.noise_scaled, "noise-scaled magnitude", false};
  return {s.magnitude, "", true};
}

}  // namespace zmap
