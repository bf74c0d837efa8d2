// polygon_mask (polygon_mask.hpp) as zonaris-map calls it: through the GIS
// plugin (plugin.hpp), loaded only when --mask names a polygon layer file.
#pragma once

#include <string>
#include <vector>

#include "geo/crs.hpp"
#include "grid/grid.hpp"

namespace zmap {

struct MaskCalls {
  std::vector<double> (*polygon_mask)(const std::string& path, const Grid& grid,
                                      const Crs* data_crs, bool planar_declared);
};

// The plugin's table, exported as zonaris_map_mask_calls.
const MaskCalls& mask_calls();

}  // namespace zmap
