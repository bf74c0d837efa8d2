// What the outputs take from the map the samples lie in: slopes per the
// chosen length and run.json's record of the coordinates. The georeference
// itself is worked out in geo/ before the grid; these apply it to results.
#pragma once

#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/boundary_objects.hpp"
#include "geo/coordinates.hpp"
#include "output/run_manifest.hpp"

namespace zmap {

// Slopes per the chosen unit: every magnitude times slope_factor, and the
// unit in each surface's colour-bar label.
void apply_slope_unit(std::vector<Surface>& surfaces, const Georeference& g);
// The same for the objects' mean and largest magnitudes.
void apply_slope_unit(Boundaries& boundaries, const Georeference& g);

// What run.json says of the coordinates.
CoordinatesRecord coordinates_record(const Georeference& g);

}  // namespace zmap
