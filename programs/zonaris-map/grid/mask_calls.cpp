/*
 * Fetches the plugin's mask table on first use and keeps it for later calls.
 */
#include "grid/mask_calls.hpp"

#include "plugin.hpp"

namespace zmap {

const MaskCalls& mask_calls() {
  static const MaskCalls& calls =
      *static_cast<const MaskCalls*>(gis_plugin_table("zonaris_map_mask_calls"));
  return calls;
}

}  // namespace zmap
