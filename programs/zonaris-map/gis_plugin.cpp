// The entry points of zonaris-map-gis.so: one table per layer of the
// program, which plugin.hpp looks up by name. Built into the plugin, and
// into the tests that link the GIS code directly.
#include "geo/crs_calls.hpp"
#include "grid/mask_calls.hpp"
#include "grid/polygon_mask.hpp"
#include "output/charts.hpp"
#include "output/surface_pictures.hpp"
#include "output/writer_calls.hpp"

extern "C" {

extern const zmap::CrsCalls zonaris_map_crs_calls;
const zmap::CrsCalls zonaris_map_crs_calls = {zmap::declared_crs, zmap::choose_local_projection,
                                              zmap::project_from_wgs84};

extern const zmap::MaskCalls zonaris_map_mask_calls;
const zmap::MaskCalls zonaris_map_mask_calls = {zmap::polygon_mask};

extern const zmap::WriterCalls zonaris_map_writer_calls;
const zmap::WriterCalls zonaris_map_writer_calls = {
    zmap::rasters_possible,       zmap::write_rasters,    zmap::raster_files,
    zmap::write_vector_layers,    zmap::vector_files,     zmap::write_surface_pictures,
    zmap::write_bandwidth_chart,  zmap::write_null_chart, zmap::picture_record_json,
    zmap::release_drawing_caches,
};
}
