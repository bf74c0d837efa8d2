// The rasters of a surface, written through GDAL: GeoTIFF (DEFLATE
// compressed, with NODATA, the geotransform and the CRS) and ESRI ASCII
// grids with their .prj, for QGIS, GDAL and R's terra.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "geo/crs.hpp"
#include "grid/grid.hpp"
#include "output/run_folder.hpp"

namespace zmap {

enum class RasterFormat { tif, asc };

constexpr double raster_nodata = -9999.0;

// Rasters need evenly spaced positions with one step on both axes; false
// (and nothing written) for any other grid.
bool rasters_possible(const Grid& grid);

// Writes <stem>_magnitude, <stem>_angle and <stem>_status in each format,
// and with the surface's local support <stem>_n_eff, <stem>_sites_eff and
// <stem>_rcond, and for a surface tested by permutation <stem>_p,
// <stem>_p_fwer and <stem>_q. Cells without a value (any status but 0) hold
// the NODATA value in the first two and the test's, cells outside the mask in
// the support rasters; the
// status raster (Int32) holds every cell's status code, as the CSV does, and
// has no NODATA. Values are doubles, written exactly (17 significant digits
// in the ASCII grids). With `crs` null the rasters carry no CRS and no .prj.
void write_rasters(RunFolder& out, const std::string& stem, const Grid& grid,
                   const Surface& surface, const std::vector<RasterFormat>& formats,
                   const Crs* crs);

// The names of the files write_rasters writes for a surface with (or
// without) its local support and a permutation test, in any order.
std::vector<std::string> raster_files(const std::string& stem,
                                      const std::vector<RasterFormat>& formats, const Crs* crs,
                                      bool support, bool tested);

}  // namespace zmap
