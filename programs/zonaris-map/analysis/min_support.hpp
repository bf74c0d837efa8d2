// The --min-support option: the least local support a cell needs for a
// value, as "sites=3,rcond=0.01" with any of the keys sites (sites_eff),
// rcond and neff (n_eff), each a finite number >= 0; keys not given keep
// the analysis library's defaults (sites 3, rcond 0.01, neff 0). "none" sets
// all three to 0.
#pragma once

#include <optional>
#include <string>

#include "analysis/analysis.hpp"

namespace zmap {

// Reads `text` into `thresholds`; returns what is wrong with it, if anything.
std::optional<std::string> parse_min_support(const std::string& text,
                                             SupportThresholds& thresholds);

// "sites_eff < 3 or rcond < 0.01", for messages.
std::string describe_thresholds(const SupportThresholds& thresholds);

}  // namespace zmap
