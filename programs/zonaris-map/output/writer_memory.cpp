#include "output/writer_memory.hpp"

#include <algorithm>
#include <string>

namespace zmap {

namespace {

// Measured on this program's own writers (peak resident memory beyond a run
// that writes the table alone, on grids of 0.16 to 1.2 million cells), per
// grid cell and once per writer (GDAL's and the libraries' own start-up).
// The vector pictures keep every drawn cell's path until the file is done.
constexpr std::size_t kTableThreadBytes = std::size_t{1} << 19;  // a chunk of rows per thread
constexpr std::size_t kRasterCellBytes = 44;
constexpr std::size_t kRasterFormatCellBytes = 28;  // each format after the first
constexpr std::size_t kLayerCellBytes = 14;
constexpr std::size_t kSvgCellBytes = 1200;
constexpr std::size_t kPdfCellBytes = 960;
constexpr std::size_t kWriterBytes = std::size_t{8} << 20;
constexpr double kPictureMargins = 200.0;  // pixels of title, axes and colour bar

}  // namespace

void plan_writers(const OutputOptions& options, const Grid& grid, const std::vector<double>& mask,
                  unsigned threads, MemoryPlan& plan) {
  const std::size_t cells = grid.cells();
  const auto drawn = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1.0));
  const std::string coarser = "a coarser grid (--cells, --step)";
  plan.passing.push_back(
      {"the tables' writer", kTableThreadBytes * std::max(1u, threads), "fewer --threads"});
  if (!options.rasters.empty()) {
    // One copy of each raster in memory, written out in every format.
    const std::size_t per_cell =
        kRasterCellBytes + kRasterFormatCellBytes * (options.rasters.size() - 1);
    plan.passing.push_back(
        {"the rasters' writer", per_cell * cells + kWriterBytes, coarser + " or --raster none"});
  }
  if (!options.vectors.empty()) {
    plan.passing.push_back({"the vector layers' writer", kLayerCellBytes * cells + kWriterBytes,
                            coarser + " or --vectors none"});
  }
  for (const PictureFormat f : options.pictures) {
    std::size_t bytes = kWriterBytes;
    if (f == PictureFormat::png) {
      // Two buffers of 4 bytes per pixel; the picture is as tall as the
      // grid's shape, at most 1.5 times its width, and its margins. (Not
      // the picture's own layout, which would make a cairo surface and so
      // renumber those of the SVG pictures.)
      const auto [x_lo, x_hi] = std::minmax_element(grid.x.begin(), grid.x.end());
      const auto [y_lo, y_hi] = std::minmax_element(grid.y.begin(), grid.y.end());
      const double shape = *x_hi > *x_lo ? (*y_hi - *y_lo) / (*x_hi - *x_lo) : 1.0;
      const double width = options.picture.width;
      const double height = width * std::min(1.5, shape) + kPictureMargins;
      bytes += static_cast<std::size_t>(8.0 * width * height);
    } else {
      bytes += (f == PictureFormat::svg ? kSvgCellBytes : kPdfCellBytes) * drawn;
    }
    plan.passing.push_back({std::string("the ") + picture_extension(f) + " picture's writer", bytes,
                            coarser + " or --picture png"});
  }
}

}  // namespace zmap
