// The files of one run, written together into the output directory: each
// surface's table, rasters and pictures, or the grid alone.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"
#include "input/samples.hpp"
#include "output/picture.hpp"

namespace zmap {

struct OutputOptions {
  std::string directory;
  std::vector<PictureFormat> pictures{PictureFormat::png};
  PictureOptions picture;
};

// Writes every file of the surfaces and returns their paths once all are in
// place. A grid that no raster can hold is said on stderr and skipped.
std::vector<std::string> write_surfaces(const OutputOptions& options, const Grid& grid,
                                        const std::vector<Surface>& surfaces,
                                        const Samples& samples, const std::string& subtitle);

// Writes grid.csv (i, j, x, y, mask) alone and returns its path.
std::vector<std::string> write_grid_only(const OutputOptions& options, const Grid& grid,
                                         const std::vector<double>& mask);

}  // namespace zmap
