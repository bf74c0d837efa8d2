// The files of one run, written together into the output folder: each
// surface's table, rasters and pictures, or the grid alone, the curve of a
// chosen kernel and the null distribution of a permutation test, and the
// counts of cells per status that run.json reports.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/kernel_choice.hpp"
#include "analysis/significance.hpp"
#include "geo/coordinates.hpp"
#include "geo/crs.hpp"
#include "grid/grid.hpp"
#include "input/samples.hpp"
#include "output/picture.hpp"
#include "output/rasters.hpp"
#include "output/run_folder.hpp"
#include "output/run_manifest.hpp"
#include "output/vector_layers.hpp"

namespace zmap {

struct OutputOptions {
  std::string directory;
  std::vector<PictureFormat> pictures{PictureFormat::png};
  PictureOptions picture;
  std::vector<RasterFormat> rasters{RasterFormat::tif};
  std::vector<VectorFormat> vectors{VectorFormat::gpkg, VectorFormat::geojson};
  bool report = true;  // report.html
  // --crs none: the coordinates were declared planar, so that the outputs
  // carrying no CRS is what was asked for and needs no note.
  bool planar_declared = false;
  // --overwrite: replace a file of an output's name that no earlier run wrote.
  bool overwrite = false;
};

// Writes every file of the surfaces into `folder`, to be committed by the
// caller. A grid that no raster can hold is said on stderr and skipped, and
// so is a run without a CRS (unless declared planar) that writes rasters or
// vector layers, which then carry none, and no GeoJSON. A surface tested by permutation (with p,
// p_fwer and q) gets its significant cells outlined at options.picture.alpha, on the map and in the
// vector layers, with its boundary objects (`boundaries`, null without a test) in the layer
// `boundaries`. The tables are formatted on up to `threads` threads.
// The pictures follow the map's geography `geo` (null for planar coordinates;
// see surface_pictures.hpp). Returns the record of each PNG picture, with its
// file name.
std::vector<std::pair<std::string, PictureRecord>> write_surfaces(
    RunFolder& folder, const OutputOptions& options, const Grid& grid,
    const std::vector<Surface>& surfaces, const Samples& samples, const std::string& subtitle,
    unsigned threads, const Crs* crs = nullptr, const Georeference* geo = nullptr,
    const Boundaries* boundaries = nullptr);

// Writes bandwidth.csv and the bandwidth chart in each picture format.
void write_kernel_choice(RunFolder& folder, const OutputOptions& options,
                         const KernelChoice& choice);

// Writes the chart of the permutation maxima, null.png, in each picture format.
void write_null_distribution(RunFolder& folder, const OutputOptions& options,
                             const NullDistribution& null);

// Writes grid.csv (i, j, x, y, mask) alone into `folder`, formatted on up to
// `threads` threads.
void write_grid_only(RunFolder& folder, const Grid& grid, const std::vector<double>& mask,
                     unsigned threads);

// The files a run will write, known before it computes, for
// RunFolder::check_names: those of write_surfaces for `surfaces` (named, see
// label_surfaces; the first one tested when `tested`), of
// write_kernel_choice when `chosen` and of write_null_distribution when
// `tested`; and a lower bound of their size, the tables' least bytes.
struct OutputPlan {
  std::vector<std::string> files;
  unsigned long long least_bytes = 0;
};
OutputPlan plan_outputs(const OutputOptions& options, const Grid& grid,
                        const std::vector<Surface>& surfaces, bool support, bool tested,
                        bool chosen, const Crs* crs);
// The same for write_grid_only.
OutputPlan plan_grid_only(const Grid& grid);

// Cells per status of each surface, for run.json.
std::vector<StatusCounts> status_counts(const std::vector<Surface>& surfaces);

}  // namespace zmap
