// The writers that need GDAL or cairo (rasters.hpp, vector_layers.hpp,
// surface_pictures.hpp, charts.hpp, picture.hpp, drawing.hpp) as the rest of
// zonaris-map calls them: through the GIS plugin (plugin.hpp), loaded when a
// run first writes a raster, a vector layer or a picture, so that a run with
// --raster none --vectors none --picture none never loads GDAL or cairo.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/kernel_choice.hpp"
#include "analysis/significance.hpp"
#include "geo/coordinates.hpp"
#include "output/picture.hpp"
#include "output/rasters.hpp"
#include "output/vector_layers.hpp"

namespace zmap {

struct WriterCalls {
  bool (*rasters_possible)(const Grid& grid);
  void (*write_rasters)(RunFolder& out, const std::string& stem, const Grid& grid,
                        const Surface& surface, const std::vector<RasterFormat>& formats,
                        const Crs* crs);
  std::vector<std::string> (*raster_files)(const std::string& stem,
                                           const std::vector<RasterFormat>& formats, const Crs* crs,
                                           bool support, bool tested);
  void (*write_vector_layers)(RunFolder& out, const std::string& stem, const Grid& grid,
                              const Surface& surface, const std::vector<VectorFormat>& formats,
                              const Crs* crs, const CellSignificance* significance);
  std::vector<std::string> (*vector_files)(const std::string& stem,
                                           const std::vector<VectorFormat>& formats, const Crs* crs,
                                           bool tested);
  std::vector<std::pair<std::string, PictureRecord>> (*write_surface_pictures)(
      RunFolder& folder, const std::vector<PictureFormat>& formats, const Grid& grid,
      const std::vector<Surface>& surfaces, const Samples& samples, const PictureOptions& options,
      const Georeference* geo);
  void (*write_bandwidth_chart)(RunFolder& out, const std::string& name, PictureFormat format,
                                int width, const KernelChoice& choice);
  void (*write_null_chart)(RunFolder& out, const std::string& name, PictureFormat format, int width,
                           const NullDistribution& null);
  std::string (*picture_record_json)(const PictureRecord& r);
  void (*release_drawing_caches)();
};

// The plugin's table, exported as zonaris_map_writer_calls.
const WriterCalls& writer_calls();

// release_drawing_caches, when the plugin was loaded at all.
void release_drawing_caches_if_loaded();

}  // namespace zmap
