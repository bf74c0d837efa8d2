// The pictures of the surfaces, drawn where a reader can place them: with
// longitudes and latitudes, a graticule; samples that span the world, on the
// Equal Earth projection (the analysis and the other outputs stay in the
// local projection).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.hpp"
#include "geo/coordinates.hpp"
#include "grid/grid.hpp"
#include "input/samples.hpp"
#include "output/picture.hpp"
#include "output/run_folder.hpp"

namespace zmap {

// Writes each surface's picture in each format; returns the record of each
// PNG with its file name. `geo` may be null (planar coordinates).
std::vector<std::pair<std::string, PictureRecord>> write_surface_pictures(
    RunFolder& folder, const std::vector<PictureFormat>& formats, const Grid& grid,
    const std::vector<Surface>& surfaces, const Samples& samples, const PictureOptions& options,
    const Georeference* geo);

}  // namespace zmap
