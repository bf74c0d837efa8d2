// The vector outputs of a surface, written through GDAL: a GeoPackage
// <stem>.gpkg with the layer `ridges` (the crest lines, see ridges.hpp) and,
// when permutations were run, the layer `significant` (outlines of the
// significant cells); and, when a CRS is known, the same layers as GeoJSON
// (RFC 7946, reprojected to WGS 84 longitudes and latitudes).
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/boundary_objects.hpp"
#include "geo/crs.hpp"
#include "grid/grid.hpp"
#include "output/run_folder.hpp"

namespace zmap {

enum class VectorFormat { gpkg, geojson };

// Per-cell significance of a surface from a permutation test: NaN where a
// cell has no p-value. A cell is significant under a criterion when its
// value is below alpha.
struct CellSignificance {
  std::vector<double> q;       // false discovery rate (Benjamini-Hochberg)
  std::vector<double> p_fwer;  // family-wise, max-T
  double alpha = 0.05;
  const Boundaries* objects = nullptr;  // the test's boundary objects, for `boundaries`
};

// Writes the layers in each format. Fields of `ridges`: length (map units),
// mean_magnitude, mean_direction (degrees from east of the gradient axis,
// which the line runs across), and significant_fraction and fwer_fraction
// (the shares of its cells with q < alpha and with p_fwer < alpha; null
// without permutations). Features of `significant`: one polygon per
// connected group of cells (sides or corners), with criterion ("q" or
// "p_fwer"), alpha, cells and area. Features of `boundaries` (with the
// significance's objects): one polygon per object, with the fields of
// S_boundaries.csv (output/boundary_table.hpp) but its centre. GeoJSON is
// written only with `crs`, a file per layer.
// The grid's axes must be monotonic (see monotonic_axes).
void write_vector_layers(RunFolder& out, const std::string& stem, const Grid& grid,
                         const Surface& surface, const std::vector<VectorFormat>& formats,
                         const Crs* crs, const CellSignificance* significance);

// The names of the files write_vector_layers writes for a surface, with
// `tested` when it is given a significance.
std::vector<std::string> vector_files(const std::string& stem,
                                      const std::vector<VectorFormat>& formats, const Crs* crs,
                                      bool tested);

// The outlines of the cells where `chosen` is true, as polygons with holes
// in map coordinates (rings of x, y pairs, the outer ring first), and the
// number of cells of each, in a fixed order.
struct CellOutline {
  std::vector<std::vector<std::pair<double, double>>> rings;
  int cells = 0;
};
std::vector<CellOutline> outline_cells(const Grid& grid, const std::vector<char>& chosen);

}  // namespace zmap
