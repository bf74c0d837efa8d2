#include "output/outputs.hpp"

#include <cstdio>

#include "output/ridges.hpp"
#include "output/surface_csv.hpp"

namespace zmap {

void write_surfaces(RunFolder& folder, const OutputOptions& options, const Grid& grid,
                    const std::vector<Surface>& surfaces, const Samples& samples,
                    const std::string& subtitle, const Crs* crs,
                    const std::vector<CellSignificance>* significance) {
  const bool rasters = !options.rasters.empty() && rasters_possible(grid);
  if (!options.rasters.empty() && !rasters) {
    std::fprintf(stderr, "zonaris-map: note: the grid is not evenly spaced with one step on both "
                         "axes, so no rasters are written\n");
  }
  if (crs == nullptr && (rasters || !options.vectors.empty())) {
    std::fprintf(stderr, "zonaris-map: note: no coordinate reference system is known (see --crs "
                         "and --lonlat), so the rasters and the GeoPackage carry none and no "
                         "GeoJSON is written\n");
  }
  const bool vectors = !options.vectors.empty() && monotonic_axes(grid);
  if (!options.vectors.empty() && !vectors) {
    std::fprintf(stderr, "zonaris-map: note: the grid positions do not rise or fall along each "
                         "axis, so no ridges or outlines are written\n");
  }
  PictureOptions picture = options.picture;
  picture.subtitle = subtitle;
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    const Surface& s = surfaces[k];
    write_surface_csv(folder, s.name + ".csv", grid, s);
    if (rasters) write_rasters(folder, s.name, grid, s, options.rasters, crs);
    if (vectors) {
      write_vector_layers(folder, s.name, grid, s, options.vectors, crs,
                          significance != nullptr ? &(*significance)[k] : nullptr);
    }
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
