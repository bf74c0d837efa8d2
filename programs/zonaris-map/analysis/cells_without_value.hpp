// What a run says of the admitted cells that got no value: one note per
// reason, and a warning when no cell at all has one, since such a map shows
// nothing.
#pragma once

#include "analysis/analysis.hpp"

namespace zmap {

// Writes the notes (and the warning) for the first surface of a run on
// stderr; all surfaces of a run share their statuses. With the support
// surfaces (--support) the unsupported cells are counted by each threshold
// they fall short of.
void note_cells_without_value(const Surface& s, const SupportThresholds& thresholds);

}  // namespace zmap
