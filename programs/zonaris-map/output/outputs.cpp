#include "output/outputs.hpp"

#include <cstdio>

#include "notes.hpp"
#include "output/bandwidth_csv.hpp"
#include "output/charts.hpp"
#include "output/ridges.hpp"
#include "output/surface_csv.hpp"

namespace zmap {

void write_surfaces(RunFolder& folder, const OutputOptions& options, const Grid& grid,
                    const std::vector<Surface>& surfaces, const Samples& samples,
                    const std::string& subtitle, unsigned threads, const Crs* crs) {
  const bool rasters = !options.rasters.empty() && rasters_possible(grid);
  if (!options.rasters.empty() && !rasters) {
    tell_note("the grid is not evenly spaced with one step on both axes, so no rasters are "
              "written");
  }
  if (crs == nullptr && !options.planar_declared && (rasters || !options.vectors.empty())) {
    tell_note("no coordinate reference system is known (see --crs and --lonlat), so the "
              "rasters and the GeoPackage carry none and no GeoJSON is written");
  }
  const bool vectors = !options.vectors.empty() && monotonic_axes(grid);
  if (!options.vectors.empty() && !vectors) {
    tell_note("the grid positions do not rise or fall along each axis, so no ridges or "
              "outlines are written");
  }
  PictureOptions picture = options.picture;
  picture.subtitle = subtitle;
  for (const Surface& s : surfaces) {
    write_surface_csv(folder, s.name + ".csv", grid, s, threads);
    if (rasters) write_rasters(folder, s.name, grid, s, options.rasters, crs);
    if (vectors) {
      const CellSignificance significance{s.q, s.p_fwer, options.picture.alpha};
      write_vector_layers(folder, s.name, grid, s, options.vectors, crs,
                          s.p.empty() ? nullptr : &significance);
    }
    for (const PictureFormat f : options.pictures) {
      write_picture(folder, s.name + "." + picture_extension(f), f, grid, s, samples, picture);
    }
  }
}

void write_kernel_choice(RunFolder& folder, const OutputOptions& options,
                         const KernelChoice& choice) {
  write_bandwidth_csv(folder, "bandwidth.csv", choice);
  for (const PictureFormat f : options.pictures) {
    write_bandwidth_chart(folder, std::string("bandwidth.") + picture_extension(f), f,
                          options.picture.width, choice);
  }
}

void write_null_distribution(RunFolder& folder, const OutputOptions& options,
                             const NullDistribution& null) {
  for (const PictureFormat f : options.pictures) {
    write_null_chart(folder, std::string("null.") + picture_extension(f), f, options.picture.width,
                     null);
  }
}

void write_grid_only(RunFolder& folder, const Grid& grid, const std::vector<double>& mask,
                     unsigned threads) {
  write_grid_csv(folder, "grid.csv", grid, mask, threads);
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
