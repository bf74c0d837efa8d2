// ESRI ASCII rasters (.asc) of a surface, which QGIS, GDAL and R's terra and
// raster packages read directly.
#pragma once

#include <string>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"
#include "output/atomic_file.hpp"

namespace zmap {

constexpr double ascii_nodata = -9999.0;

// The format needs evenly spaced positions with one step on both axes; false
// (and nothing written) for any other grid.
bool ascii_grid_possible(const Grid& grid);

// Writes <stem>_magnitude.asc, <stem>_angle.asc and <stem>_status.asc. Cells
// without a value (outside the mask, failed, NaN) hold the NODATA value in
// the first two; the status raster has NODATA outside the mask and the status
// code elsewhere.
void write_ascii_grids(OutputSet& out, const std::string& stem, const Grid& grid,
                       const Surface& surface);

}  // namespace zmap
