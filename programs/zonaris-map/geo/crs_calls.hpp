// The CRS functions of crs.hpp as the rest of zonaris-map calls them: through
// the GIS plugin (plugin.hpp), loaded when a run first declares or projects a
// CRS, so that runs in plain coordinates never load PROJ.
#pragma once

#include <string>
#include <vector>

#include "geo/crs.hpp"

namespace zmap {

struct CrsCalls {
  Crs (*declared_crs)(const std::string& text);
  LocalProjection (*choose_local_projection)(const std::vector<double>& lonlat, int n);
  void (*project_from_wgs84)(const Crs& crs, std::vector<double>& coords, int n);
};

// The plugin's table, exported as zonaris_map_crs_calls.
const CrsCalls& crs_calls();

}  // namespace zmap
