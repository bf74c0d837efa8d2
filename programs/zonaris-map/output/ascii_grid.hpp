// ESRI ASCII rasters (.asc) of a surface, which QGIS, GDAL and R's terra and
// raster packages read directly.
#pragma once

#include <string>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"
#include "output/run_folder.hpp"

namespace zmap {

constexpr double ascii_nodata = -9999.0;

// The format needs evenly spaced positions with one step on both axes; false
// (and nothing written) for any other grid.
bool ascii_grid_possible(const Grid& grid);

// Writes <stem>_magnitude.asc, <stem>_angle.asc and <stem>_status.asc, and
// with the surface's local support <stem>_n_eff.asc, <stem>_sites_eff.asc and
// <stem>_rcond.asc. Cells without a value (any status but 0) hold the NODATA
// value in the first two, cells outside the mask in the support rasters; the
// status raster holds every cell's status code, as the CSV does.
void write_ascii_grids(RunFolder& out, const std::string& stem, const Grid& grid,
                       const Surface& surface);

}  // namespace zmap
