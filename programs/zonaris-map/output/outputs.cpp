/*
 * Writes a run's tables directly and its rasters, vector layers and pictures through
 * writer_calls(), and lists the file names with a least size before anything is computed.
 * surface_files settles for both write_surfaces and plan_outputs what the grid allows, so that the
 * plan and the writing agree. Both take the first surface as the tested one. A file added to a
 * writer here needs its name in the plan as well.
 */
#include "output/outputs.hpp"

#include <cstdio>

#include "notes.hpp"
#include "output/bandwidth_csv.hpp"
#include "output/boundary_table.hpp"
#include "output/report.hpp"
#include "output/ridges.hpp"
#include "output/surface_csv.hpp"
#include "output/writer_calls.hpp"

namespace zmap {

namespace {

// Which kinds of file the grid lets write_surfaces write.
struct SurfaceFiles {
  bool rasters = false;
  bool vectors = false;
};

SurfaceFiles surface_files(const OutputOptions& options, const Grid& grid) {
  // An empty format list ends each test early, so writer_calls() is not reached here for rasters
  // that nobody asked for.
  return {!options.rasters.empty() && writer_calls().rasters_possible(grid),
          !options.vectors.empty() && monotonic_axes(grid)};
}

// Every row of a table has a field of at least one character and a
// separator (or the line's end) for each of its columns, of which there are
// at least five (grid.csv).
unsigned long long least_table_bytes(const Grid& grid) {
  // Two bytes for each of five columns: a grid of 100 cells counts as 1000 bytes. The cast comes
  // first, so that the product is formed in the wide type.
  return static_cast<unsigned long long>(grid.cells()) * 2 * 5;
}

}  // namespace

std::vector<std::pair<std::string, PictureRecord>> write_surfaces(
    RunFolder& folder, const OutputOptions& options, const Grid& grid,
    const std::vector<Surface>& surfaces, const Samples& samples, const std::string& subtitle,
    unsigned threads, const Crs* crs, const Georeference* geo, const Boundaries* boundaries) {
  const auto [rasters, vectors] = surface_files(options, grid);
  // `rasters` is also false when no raster format was asked for, which needs no note, hence the
  // check of the list itself.
  if (!options.rasters.empty() && !rasters) {
    tell_note("the grid is not evenly spaced with one step on both axes, so no rasters are "
              "written");
  }
  if (crs == nullptr && !options.planar_declared && (rasters || !options.vectors.empty())) {
    tell_note("no coordinate reference system is known (see --crs and --lonlat), so the "
              "rasters and the GeoPackage carry none and no GeoJSON is written");
  }
  if (!options.vectors.empty() && !vectors) {
    tell_note("the grid positions do not rise or fall along each axis, so no ridges or "
              "outlines are written");
  }
  // The options are const and shared by the whole run, so the subtitle and the object numbers go
  // into a copy.
  PictureOptions picture = options.picture;
  picture.subtitle = subtitle;
  if (boundaries != nullptr) picture.object_labels = object_labels(grid, *boundaries);
  for (const Surface& s : surfaces) {
    write_surface_csv(folder, s.name + ".csv", grid, s, threads);
    if (rasters) writer_calls().write_rasters(folder, s.name, grid, s, options.rasters, crs);
    if (vectors) {
      // The objects belong to the tested surface, the first.
      const CellSignificance significance{s.q, s.p_fwer, options.picture.alpha,
                                          &s == &surfaces.front() ? boundaries : nullptr};
      // An empty p marks a surface without a permutation test; its layers get a null pointer
      // instead of empty q and p_fwer columns.
      writer_calls().write_vector_layers(folder, s.name, grid, s, options.vectors, crs,
                                         s.p.empty() ? nullptr : &significance);
    }
  }
  // A run without pictures does not open the plugin that draws them.
  if (options.pictures.empty()) return {};
  return writer_calls().write_surface_pictures(folder, options.pictures, grid, surfaces, samples,
                                               picture, geo);
}

void write_kernel_choice(RunFolder& folder, const OutputOptions& options,
                         const KernelChoice& choice) {
  write_bandwidth_csv(folder, "bandwidth.csv", choice);
  // Without picture formats this loop does nothing, and the table above is the only file.
  for (const PictureFormat f : options.pictures) {
    writer_calls().write_bandwidth_chart(folder, std::string("bandwidth.") + picture_extension(f),
                                         f, options.picture.width, choice);
  }
}

void write_null_distribution(RunFolder& folder, const OutputOptions& options,
                             const NullDistribution& null) {
  for (const PictureFormat f : options.pictures) {
    writer_calls().write_null_chart(folder, std::string("null.") + picture_extension(f), f,
                                    options.picture.width, null);
  }
}

void write_grid_only(RunFolder& folder, const Grid& grid, const std::vector<double>& mask,
                     unsigned threads) {
  write_grid_csv(folder, "grid.csv", grid, mask, threads);
}

OutputPlan plan_outputs(const OutputOptions& options, const Grid& grid,
                        const std::vector<Surface>& surfaces, bool support, bool tested,
                        bool chosen, const Crs* crs) {
  // The same decision as in write_surfaces, taken from the same options and grid.
  const auto [rasters, vectors] = surface_files(options, grid);
  OutputPlan plan;
  const auto add = [&plan](std::vector<std::string> files) {
    plan.files.insert(plan.files.end(), files.begin(), files.end());
  };
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    const std::string& stem = surfaces[k].name;
    // Index 0 here corresponds to surfaces.front() in write_surfaces.
    const bool surface_tested = tested && k == 0;
    plan.files.push_back(stem + ".csv");
    if (surface_tested) plan.files.push_back(boundaries_table_name(stem));
    // Only the tables are counted; the other files add names but no bytes, which keeps the sum a
    // lower bound. Two surfaces on 100 cells give 2000.
    plan.least_bytes += least_table_bytes(grid);
    if (rasters)
      add(writer_calls().raster_files(stem, options.rasters, crs, support, surface_tested));
    if (vectors) add(writer_calls().vector_files(stem, options.vectors, crs, surface_tested));
    for (const PictureFormat f : options.pictures) {
      plan.files.push_back(stem + "." + picture_extension(f));
    }
  }
  // These charts belong to the run, not to a surface, so they are added once per format, outside
  // the loop over the surfaces.
  for (const PictureFormat f : options.pictures) {
    if (chosen) plan.files.push_back(std::string("bandwidth.") + picture_extension(f));
    if (tested) plan.files.push_back(std::string("null.") + picture_extension(f));
  }
  if (chosen) plan.files.push_back("bandwidth.csv");
  if (options.report) plan.files.push_back(report_name);
  return plan;
}

OutputPlan plan_grid_only(const Grid& grid) { return {{"grid.csv"}, least_table_bytes(grid)}; }

std::vector<StatusCounts> status_counts(const std::vector<Surface>& surfaces) {
  std::vector<StatusCounts> counts;
  for (const Surface& s : surfaces) {
    StatusCounts c;
    c.surface = s.name;
    // Failed cells have a negative status, so `cells` must accept negative keys.
    for (const int status : s.status) ++c.cells[status];
    counts.push_back(std::move(c));
  }
  return counts;
}

}  // namespace zmap
