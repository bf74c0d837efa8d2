/*
 * Keeps the plugin's CRS table in a function-local static, looked up on the first call.
 */
#include "geo/crs_calls.hpp"

#include "plugin.hpp"

namespace zmap {

const CrsCalls& crs_calls() {
  static const CrsCalls& calls =
      *static_cast<const CrsCalls*>(gis_plugin_table("zonaris_map_crs_calls"));
  return calls;
}

}  // namespace zmap
