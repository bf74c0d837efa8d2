// zonaris-map's GIS and drawing code (GDAL, PROJ, cairo) lives in a plugin,
// zonaris-map-gis.so, opened the first time a run needs it, so that
// --version, --help and runs that write only tables never load the hundred
// or so libraries those pull in. The plugin exports one table of entry points
// per layer of the program (geo/crs_calls.hpp, grid/mask_calls.hpp,
// output/writer_calls.hpp), each named by an extern "C" symbol.
#pragma once

namespace zmap {

// The table that the plugin exports as `symbol`. A program that has the
// plugin's code linked in (the tests) is served from itself; otherwise the
// plugin is opened once per process, from ZONARIS_MAP_PLUGIN_DIR relative to
// the running executable's directory, as the build and the install place
// it. An internal error names the plugin, its path and the loader's reason
// when it cannot be opened or lacks `symbol`.
const void* gis_plugin_table(const char* symbol);

// True once a table has been taken from the plugin (or from the program).
bool gis_plugin_loaded();

}  // namespace zmap
