#include "output/outputs.hpp"

#include <cstdio>

#include "output/ascii_grid.hpp"
#include "output/surface_csv.hpp"

namespace zmap {

void write_surfaces(RunFolder& folder, const OutputOptions& options, const Grid& grid,
                    const std::vector<Surface>& surfaces, const Samples& samples,
                    const std::string& subtitle) {
  const bool rasters = ascii_grid_possible(grid);
  if (!rasters) {
    std::fprintf(stderr, "zonaris-map: note: the grid is not evenly spaced with one step on both "
                         "axes, so no ESRI ASCII grids are written\n");
  }
  PictureOptions picture = options.picture;
  picture.subtitle = subtitle;
  for (const Surface& s : surfaces) {
    write_surface_csv(folder, s.name + ".csv", grid, s);
    if (rasters) write_ascii_grids(folder, s.name, grid, s);
    for (const PictureFormat f : options.pictures) {
      write_picture(folder, s.name + "." + picture_extension(f), f, grid, s, samples, picture);
    }
  }
}

void write_grid_only(RunFolder& folder, const Grid& grid, const std::vector<double>& mask) {
  write_grid_csv(folder, "grid.csv", grid, mask);
}

std::vector<StatusCounts> status_counts(const std::vector<Surface>& surfaces) {
  std::vector<StatusCounts> counts;
  for (const Surface& s : surfaces) {
    StatusCounts c;
    c.surface = s.name;
    for (const int status : s.status) ++c.cells[status];
    counts.push_back(std::move(c));
  }
  return counts;
}

}  // namespace zmap
