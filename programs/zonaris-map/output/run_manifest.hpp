// run.json: what one run of zonaris-map was asked, what it wrote and how its
// cells came out. Everything but `execution` is the same for the same inputs,
// so two manifests can be compared to tell whether two runs agree. Members
// that do not apply to a run (`neighbours` with a fixed bandwidth,
// `permutations` without a test) are null, never left out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zmap {

// The layout of run.json; raised when a member changes meaning or goes away.
constexpr int manifest_format_version = 1;
constexpr const char* manifest_name = "run.json";
constexpr const char* manifest_program = "zonaris-map";

// One option as the user gave it: a flag, or the values in the order given.
struct GivenParameter {
  std::string name;  // without the leading dashes; "table" for the positional one
  std::vector<std::string> values;
  bool flag = false;
};

struct BandwidthRecord {
  double value = 0.0;
  std::string criterion = "given";       // how the value was chosen
  std::optional<std::string> leave_out;  // what cross-validation left out, when it chose
  std::optional<std::string> warning;
};

// How far the test's family-wise p-values would move with another draw of
// its m permutations (zna_monte_carlo_error).
struct MonteCarloRecord {
  double se_at_alpha = 0.0;        // of a p_fwer at alpha
  long long near_alpha = 0;        // cells within two standard errors of alpha
  long long significant = 0;       // cells with p_fwer < alpha
  long long tested = 0;            //   of those tested
  std::optional<double> share_se;  // jackknife; null when the maxima of all m were not kept
  int groups = 10;

  // The share of the tested cells with p_fwer < alpha.
  double share() const {
    return tested > 0 ? static_cast<double>(significant) / static_cast<double>(tested) : 0.0;
  }
};

// The permutation test of a run (--permutations).
struct PermutationRecord {
  long long m = 0;
  std::uint64_t seed = 0;
  std::optional<std::string> strata;  // the column; null for free permutation
  std::string generator;
  std::string null;        // "free" or "concordance"
  long long blocks = 0;    // the concordance null's blocks of loci; 0 for the free null
  long long block_bp = 0;  // --null-block-bp; 0 when not given
  double global_p = 1.0;
  double alpha = 0.05;
  long long tested_cells = 0;
  double observed_maximum = 0.0;
  std::optional<MonteCarloRecord> monte_carlo;
  long long q_cells = 0;  // cells with q < alpha
};

// The boundary objects of the test (analysis/boundary_objects.hpp).
struct BoundariesRecord {
  double cluster_z = 3.0;
  long long objects = 0;     // Ns
  long long singletons = 0;  // N1
  double largest_mass = 0.0;
  double largest_mass_p = 1.0;  // family-wise, upper tail
  double longest_length = 0.0;  // of the crest lines inside an object
};

// Cells per status code of one surface (codes as in the CSV's status column).
struct StatusCounts {
  std::string surface;
  std::map<int, std::int64_t> cells;
};

// The map the coordinates lie in: planar, a declared CRS, or the local
// projection of longitudes and latitudes; and the length slopes are per.
struct CoordinatesRecord {
  std::string method = "planar";          // "planar", "declared", "utm", "azimuthal equidistant"
  std::optional<std::string> crs;         // its name
  std::optional<std::string> definition;  // WKT2
  std::optional<std::string> slope_unit;  // "m" or "km"
};

struct ExecutionRecord {
  unsigned threads = 1;
  int processes = 1;
  std::string start;  // UTC, ISO 8601 to the second
  std::string end;
  // Under mpirun: per job spread over the ranks ("map", "kernel",
  // "permutation"), the units of work each rank computed.
  std::vector<std::pair<std::string, std::vector<long long>>> units;
  // Wall-clock seconds of each stage of the run, to the millisecond:
  // "reading" (the inputs, grid and mask), "kernel_search" (0 when the
  // kernel was given), "computing" (the surfaces or the permutation test) and
  // "writing" (every file but run.json).
  std::vector<std::pair<std::string, double>> seconds;
  // The passes over blocks of loci of a codominant systemic map (--memory).
  long long passes = 1;
};

struct RunManifest {
  std::string program_version;
  std::vector<GivenParameter> parameters;
  std::optional<BandwidthRecord> bandwidth;   // null for --grid-only and the adaptive kernel
  std::optional<BandwidthRecord> neighbours;  // the adaptive kernel's k, its value a count
  CoordinatesRecord coordinates;
  std::optional<PermutationRecord> permutations;
  std::optional<BoundariesRecord> boundaries;  // with permutations
  std::vector<std::string> files;              // plain names inside --out, run.json not among them
  std::vector<StatusCounts> status_counts;
  ExecutionRecord execution;
};

std::string manifest_json(const RunManifest& manifest);

// The member name of a status code in `status_counts`.
std::string status_key(int status);

// What an existing run.json says about the folder it lies in.
struct PreviousRun {
  bool ours = false;               // written by zonaris-map in a format this one reads
  std::vector<std::string> files;  // what that run wrote; only when ours
  std::string problem;             // why it is not ours, for a note
};
PreviousRun read_previous_run(std::string_view text);

// "2026-12-22T19:30:05Z" for the current time.
std::string utc_now();

}  // namespace zmap
