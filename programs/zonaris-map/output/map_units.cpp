/*
 * Scales finished slopes in place and fills the run's record of the coordinates; each
 * apply_slope_unit multiplies whatever it is given, so a second call on the same results would
 * scale them twice.
 */
#include "output/map_units.hpp"

namespace zmap {

void apply_slope_unit(std::vector<Surface>& surfaces, const Georeference& g) {
  if (g.slope_unit.empty()) return;
  for (Surface& s : surfaces) {
    s.value_label += " per " + g.slope_unit;
    // A factor of exactly 1 leaves the library's bits as they are.
    if (g.slope_factor == 1.0) continue;
    for (double& m : s.magnitude) m *= g.slope_factor;
  }
}

void apply_slope_unit(Boundaries& boundaries, const Georeference& g) {
  if (g.slope_unit.empty() || g.slope_factor == 1.0) return;
  for (zna_boundary_object& o : boundaries.objects) {
    o.mean_magnitude *= g.slope_factor;
    o.max_magnitude *= g.slope_factor;
  }
}

CoordinatesRecord coordinates_record(const Georeference& g) {
  CoordinatesRecord r;
  r.method = g.method;
  // Without a CRS only the method is recorded, and the other fields keep their defaults.
  if (g.crs) {
    r.crs = g.crs->name;
    r.definition = g.crs->definition;
    r.slope_unit = g.slope_unit;
  }
  return r;
}

}  // namespace zmap
