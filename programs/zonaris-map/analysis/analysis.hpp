// One analysis of the samples over the grid: which library driver computes it,
// and the surfaces it yields, with each cell's status kept apart from its
// values.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "analysis/tiles.hpp"
#include "grid/grid.hpp"
#include "input/samples.hpp"

namespace zmap {

// Status of a cell: 0 computed, 1 outside the mask, -1 to -6 the result code
// of the stage that failed (single-variable surfaces only ever report -1).
constexpr int status_ok = 0;
constexpr int status_masked = 1;

struct Analysis {
  Kind kind = Kind::quantitative;
  bool systemic = true;
  int variable = 0;     // 1-based trait or locus of a single-variable surface
  int allele_code = 0;  // codominant single-allele surface
  double bandwidth = 0.0;
  bool distance_based = false;
};

struct Surface {
  std::string name;         // file stem: "systemic", "trait-height", ...
  std::string description;  // for the picture's title
  std::string value_label;  // what the magnitude is, for the colour bar
  // A systemic angle is a mean of halved direction values, an axis angle in
  // radians; a single-variable angle is the direction value itself, twice it.
  bool doubled_angle = false;
  std::vector<double> magnitude;  // NaN where status is not 0
  std::vector<double> angle;
  std::vector<int> status;
};

struct AnalysisInputs {
  const Samples& samples;
  const Grid& grid;
  const std::vector<double>& mask;
  const std::vector<double>* dist;  // n_ind per cell; needed when distance_based
};

// Empty surfaces of the analysis, named and labelled, with every cell marked
// as masked.
std::vector<Surface> prepare_surfaces(const AnalysisInputs& in, const Analysis& a);

// Computes one tile into `out` (from prepare_surfaces): one library call with
// the tile's own grid vectors, mask and distance columns.
void compute_tile(const AnalysisInputs& in, const Analysis& a, const Tile& tile,
                  std::vector<Surface>& out);

// All tiles on `threads` threads; `progress(done, total)` counts admitted cells.
std::vector<Surface> compute(const AnalysisInputs& in, const Analysis& a, int tile_side,
                             unsigned threads,
                             const std::function<void(std::size_t, std::size_t)>& progress);

}  // namespace zmap
