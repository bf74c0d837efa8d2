#include "analysis/estimate.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace zmap {

namespace {

// Stop calibrating after this long, or after this share of the cells.
constexpr double kCalibrationSeconds = 0.25;
constexpr std::size_t kCalibrationShare = 10;
// Calibrate on this many runs of neighbouring cells.
constexpr std::size_t kCalibrationRuns = 2;

std::size_t peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024u;  // kilobytes on Linux
}

// About `count` admitted cells in a few runs of consecutive admitted cells,
// the runs spread evenly over the grid's order. Neighbouring cells share the
// block kernels' passes as in a full run, so they cost what a full run pays
// per cell; isolated cells each pay a whole pass and would inflate the time.
// Spreading the runs still samples masked areas and the grid's edges.
std::vector<double> calibration_mask(const std::vector<double>& mask,
                                     const std::vector<std::size_t>& admitted, std::size_t count,
                                     std::size_t& chosen_cells) {
  std::vector<double> chosen(mask.size(), 0.0);
  const std::size_t runs = std::min(kCalibrationRuns, count);
  const std::size_t run_length = (count + runs - 1) / runs;
  chosen_cells = 0;
  for (std::size_t r = 0; r < runs; ++r) {
    const std::size_t first = r * admitted.size() / runs;
    const std::size_t end = std::min((r + 1) * admitted.size() / runs, first + run_length);
    for (std::size_t t = first; t < end; ++t) {
      chosen[admitted[t]] = mask[admitted[t]];
      ++chosen_cells;
    }
  }
  return chosen;
}

std::string seconds_text(double s) {
  char buffer[64];
  if (s < 1.0) {
    std::snprintf(buffer, sizeof buffer, "%.3g s", s);
  } else if (s < 120.0) {
    std::snprintf(buffer, sizeof buffer, "%.1f s", s);
  } else if (s < 7200.0) {
    std::snprintf(buffer, sizeof buffer, "%.1f min", s / 60.0);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f h", s / 3600.0);
  }
  return buffer;
}

std::string bytes_text(std::size_t bytes) {
  char buffer[64];
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  if (mib < 1024.0) {
    std::snprintf(buffer, sizeof buffer, "%.1f MiB", mib);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f GiB", mib / 1024.0);
  }
  return buffer;
}

}  // namespace

Estimate estimate_run(const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
                      double reading_seconds) {
  Estimate e;
  const Samples& s = in.samples;
  e.individuals = s.n_ind;
  e.variables = s.kind == Kind::codominant ? s.loci.size() : static_cast<std::size_t>(s.n_col);
  for (const int n : s.n_alleles) e.allele_slots += static_cast<std::size_t>(n);
  e.n_x = in.grid.n_x();
  e.n_y = in.grid.n_y();
  e.threads = threads;
  e.reading_seconds = reading_seconds;

  std::vector<std::size_t> admitted;
  for (std::size_t c = 0; c < in.mask.size(); ++c) {
    if (in.mask[c] == 1.0) admitted.push_back(c);
  }
  e.admitted = admitted.size();

  // Enough cells to give every thread a few; more while they run too fast
  // to time.
  std::size_t count = std::min(admitted.size(), std::max<std::size_t>(16, 4u * threads));
  const std::size_t most = std::max(count, admitted.size() / kCalibrationShare);
  // Each call also pays a cost of its own, whatever its cells (preparing the
  // samples for the library); timing two sizes and taking the difference keeps
  // it out of the cost per cell, and it is added once to the run's time.
  double seconds = 0.0, previous_seconds = 0.0;
  std::size_t timed = 0, previous_timed = 0;
  for (int round = 0; count > 0; ++round) {
    previous_seconds = seconds;
    previous_timed = timed;
    const std::vector<double> mask = calibration_mask(in.mask, admitted, count, timed);
    const AnalysisInputs sample{in.samples, in.grid, mask, in.dist};
    const auto start = std::chrono::steady_clock::now();
    compute(sample, a, tile_side, threads, [](std::size_t, std::size_t) {});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (count >= most || (round > 0 && seconds >= kCalibrationSeconds)) break;
    count = std::min(most, 2 * count);
  }
  e.calibration_cells = timed;
  e.seconds_per_cell = timed > 0 ? seconds / static_cast<double>(timed) : 0.0;
  double call_seconds = 0.0;
  if (timed > previous_timed && previous_timed > 0 && seconds > previous_seconds) {
    e.seconds_per_cell = (seconds - previous_seconds) / static_cast<double>(timed - previous_timed);
    call_seconds = std::max(0.0, seconds - e.seconds_per_cell * static_cast<double>(timed));
  }
  e.mapping_seconds = (call_seconds + e.seconds_per_cell * static_cast<double>(e.admitted)) *
                      static_cast<double>(e.permutations + 1);
  e.peak_bytes = peak_resident_bytes();
  return e;
}

std::string describe(const Estimate& e, const Analysis& a) {
  const auto cells = static_cast<std::size_t>(e.n_x) * static_cast<std::size_t>(e.n_y);
  const char* unit = a.kind == Kind::quantitative ? "traits" : "loci";
  std::string out;
  auto line = [&](const std::string& name, const std::string& value) {
    out += name + ": " + value + "\n";
  };
  line("individuals", std::to_string(e.individuals));
  std::string variables = std::to_string(e.variables) + " " + unit;
  if (a.kind == Kind::codominant) variables += ", " + std::to_string(e.allele_slots) + " alleles";
  if (!a.systemic) variables += " (one mapped)";
  line("variables", variables);
  line("grid", std::to_string(e.n_x) + " x " + std::to_string(e.n_y) + " = " +
                   std::to_string(cells) + " cells");
  line("cells", std::to_string(e.admitted) + " admitted by the mask");
  line("permutations", std::to_string(e.permutations));
  line("threads", std::to_string(e.threads));
  line("peak memory", bytes_text(e.peak_bytes) + " (" + std::to_string(e.peak_bytes) +
                          " bytes; reading and mapping, writing not included)");
  line("time", seconds_text(e.total_seconds()) + " (reading " + seconds_text(e.reading_seconds) +
                   ", mapping " + seconds_text(e.mapping_seconds) + ": " +
                   seconds_text(e.seconds_per_cell) + " per cell from " +
                   std::to_string(e.calibration_cells) +
                   " calibration cells; writing not included)");
  return out;
}

}  // namespace zmap
