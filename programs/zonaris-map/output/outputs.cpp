#include "output/outputs.hpp"

#include <cstdio>

#include "output/ascii_grid.hpp"
#include "output/atomic_file.hpp"
#include "output/surface_csv.hpp"

namespace zmap {

std::vector<std::string> write_surfaces(const OutputOptions& options, const Grid& grid,
                                        const std::vector<Surface>& surfaces,
                                        const Samples& samples, const std::string& subtitle) {
  make_directories(options.directory);
  OutputSet out(options.directory);
  const bool rasters = ascii_grid_possible(grid);
  if (!rasters) {
    std::fprintf(stderr, "zonaris-map: note: the grid is not evenly spaced with one step on both "
                         "axes, so no ESRI ASCII grids are written\n");
  }
  PictureOptions picture = options.picture;
  picture.subtitle = subtitle;
  for (const Surface& s : surfaces) {
    write_surface_csv(out, s.name + ".csv", grid, s);
    if (rasters) write_ascii_grids(out, s.name, grid, s);
    for (const PictureFormat f : options.pictures) {
      write_picture(out, s.name + "." + picture_extension(f), f, grid, s, samples, picture);
    }
  }
  return out.commit();
}

std::vector<std::string> write_grid_only(const OutputOptions& options, const Grid& grid,
                                         const std::vector<double>& mask) {
  make_directories(options.directory);
  OutputSet out(options.directory);
  write_grid_csv(out, "grid.csv", grid, mask);
  return out.commit();
}

}  // namespace zmap
