// One analysis of the samples over the grid, computed by the analysis
// library: the surfaces it yields, each cell's status kept apart from its
// values, and the local support that decides whether a cell gets a value.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "grid/grid.hpp"
#include "input/samples.hpp"

namespace zmap {

// Status of a cell, the same in the CSV, the rasters, run.json and the
// analysis library: 0 a value, 1 outside the mask, -1 to -6 the stage of the
// core that failed (single-variable surfaces only ever report -1), 2
// unsupported (local support below the thresholds), 3 not finite.
constexpr int status_ok = 0;
constexpr int status_masked = 1;
constexpr int status_unsupported = 2;
constexpr int status_not_finite = 3;

// The least local support a cell needs for a value (--min-support).
struct SupportThresholds {
  double sites = 3.0;   // sites_eff
  double rcond = 0.01;  // reciprocal condition number of the centred local design
  double n_eff = 0.0;   // effective number of individuals; 0: not thresholded
};

struct Analysis {
  Kind kind = ZNA_QUANTITATIVE;
  bool systemic = true;
  int variable = 0;     // 1-based trait or locus of a single-variable surface
  int allele_code = 0;  // codominant single-allele surface
  double bandwidth = 0.0;
  // The adaptive kernel: a cell's bandwidth is the distance to its k-th
  // nearest distinct site; 0 for the fixed `bandwidth`.
  int neighbours = 0;
  bool distance_based = false;
  // With --distances: the map length that divides the coordinates in rcond;
  // 0 means the bandwidth, right when the distances are map distances.
  double distance_scale = 0.0;
  SupportThresholds support;
  bool support_surfaces = false;  // keep n_eff, sites_eff and rcond per cell
  // The bytes a codominant systemic map's carrier lists may take at once,
  // what --memory leaves them (fit_carrier_lists); 0: no limit.
  std::size_t memory_bytes = 0;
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
  // Local support of each admitted cell (NaN outside the mask); empty
  // unless Analysis::support_surfaces.
  std::vector<double> n_eff;
  std::vector<double> sites_eff;
  std::vector<double> rcond;
  // The magnitude over its noise scale (zna_surfaces.noise_scaled): the
  // magnitude made comparable across the map, which the pictures colour and
  // the ridges follow when there is no test. NaN where status is not 0 and
  // where the scale is 0 (no analysed variable varies).
  std::vector<double> noise_scaled;
  // The permutation test of the surface (--permutations): per-cell p,
  // family-wise p_fwer and false-discovery q, NaN where no cell was tested;
  // empty when the surface was not tested.
  std::vector<double> p;
  std::vector<double> p_fwer;
  std::vector<double> q;
  // Each tested cell's studentised statistic, NaN elsewhere: what the
  // pictures colour and the ridges follow when there is a test.
  std::vector<double> z;
};

struct AnalysisInputs {
  const Samples& samples;
  const Grid& grid;
  const std::vector<double>& mask;
  const std::vector<double>* dist;  // n_ind per cell; needed when distance_based
};

// The surfaces of the analysis, named and labelled, with no cells yet: what
// names the run's files before anything is computed.
std::vector<Surface> label_surfaces(const Samples& s, const Analysis& a);

// Empty surfaces of the analysis, named and labelled, with every cell marked
// as masked.
std::vector<Surface> prepare_surfaces(const AnalysisInputs& in, const Analysis& a);

// Reports `done` of `total` units of work, on the calling thread.
using ProgressSink = std::function<void(std::size_t done, std::size_t total)>;

// Every surface of the analysis, computed by the analysis library on
// `threads` threads in tiles of tile_side x tile_side cells, or with 0 the
// library's automatic tiles (neither changes a bit); `progress(done, total)`
// is called on this thread.
std::vector<Surface> compute(const AnalysisInputs& in, const Analysis& a, int tile_side,
                             unsigned threads, const ProgressSink& progress);

}  // namespace zmap
