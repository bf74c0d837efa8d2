/*
 * Fetches the writers' table once, on first use, and asks for cache release only after some table
 * was taken.
 */
#include "output/writer_calls.hpp"

#include "plugin.hpp"

namespace zmap {

const WriterCalls& writer_calls() {
  static const WriterCalls& calls =
      *static_cast<const WriterCalls*>(gis_plugin_table("zonaris_map_writer_calls"));
  return calls;
}

void release_drawing_caches_if_loaded() {
  if (gis_plugin_loaded()) writer_calls().release_drawing_caches();
}

}  // namespace zmap
