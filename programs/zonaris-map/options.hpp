// The command line of zonaris-map.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/kernel_request.hpp"
#include "analysis/selection.hpp"
#include "analysis/significance.hpp"
#include "geo/coordinates.hpp"
#include "grid/grid.hpp"
#include "input/genotype_file.hpp"
#include "input/input_format.hpp"
#include "input/samples.hpp"
#include "output/outputs.hpp"
#include "output/run_manifest.hpp"

namespace zmap {

// The command line as given. main() takes it apart: each stage of the run
// receives only its own part, so no reader, grid builder or writer depends on
// an option it does not use.
struct Options {
  // Input
  std::string table;
  char separator = ',';  // of every table read: samples, mask, distances
  SampleOptions samples;
  InputFormat format = InputFormat::table;  // of `table`: a table or a genotype file
  GenotypeFileOptions genotypes;            // a genotype file's coordinates and site filters
  std::string distances;
  CoordinateOptions coordinates;  // --crs, --lonlat, --units
  // Grid and mask
  GridOptions grid;
  std::string mask = "hull";
  bool grid_only = false;
  bool estimate = false;  // --estimate: say what the run would take, write nothing
  // Analysis
  Selection selection;
  // --bandwidth or --neighbours; none when neither was given.
  std::optional<KernelRequest> kernel;
  PermutationOptions permutation;
  SupportThresholds min_support;
  bool support_surfaces = false;  // --support
  double distance_scale = 0.0;    // --distance-scale; 0: the bandwidth
  unsigned threads = 0;           // 0: every core
  // --memory in bytes: what the carrier lists of a codominant systemic map
  // may take beside the rest of the run; resolved from 0 to the default.
  std::size_t memory_bytes = 0;
  bool memory_given = false;  // --memory on the command line, not the default
  int tile_side = 0;          // --tile; 0: the library's automatic tiles
  // Output
  OutputOptions output;
  bool quiet = false;
  // Every option the user gave, with its values as typed, for run.json.
  std::vector<GivenParameter> given;
};

// Parses argv into `options`. Returns an exit code when the program should
// stop at once: 0 after --help or --version, 2 after a usage error (the
// message has been printed).
std::optional<int> parse_options(int argc, const char* const* argv, Options& options);

}  // namespace zmap
