#include "analysis/estimate.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zmap {

namespace {

// Stop calibrating once the cells of the last size took this much longer
// than those of the one before, or after this share of the cells.
constexpr double kCalibrationSeconds = 0.25;
constexpr std::size_t kCalibrationShare = 10;
// The library's blocks of cells (a pass over the data serves this many), and
// the runs of neighbouring cells given to each thread in the calibration.
constexpr std::size_t kBlockCells = 8;
constexpr std::size_t kRunsPerThread = 2;
// Permutations of the test's two calibrations: their difference in cost is
// what the permutations add, the same cells' other work cancelling out.
constexpr long long kFewerPermutations = 4;
constexpr long long kMorePermutations = 36;

// The time every thread of the process has spent so far: in its own code
// (user), and in all, with the kernel's work for it (page faults of new
// memory, mostly, which each call pays for its own allocations).
struct ProcessTimes {
  double user = 0.0;
  double total = 0.0;
};

ProcessTimes process_times() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// About `count` admitted cells in `runs` runs of consecutive admitted cells,
// the runs spread evenly over the grid's order. Neighbouring cells share the
// block kernels' passes as in a full run, so they cost what a full run pays
// per cell; isolated cells each pay a whole pass and would inflate the time.
// Runs far apart fall into different tiles, so that every thread gets some
// and they compute side by side as in the run. Spreading the runs still
// samples masked areas and the grid's edges.
std::vector<double> calibration_mask(const std::vector<double>& mask,
                                     const std::vector<std::size_t>& admitted, std::size_t count,
                                     std::size_t runs, std::size_t& chosen_cells) {
  std::vector<double> chosen(mask.size(), 0.0);
  runs = std::max<std::size_t>(1, std::min(runs, count));
  const std::size_t run_length = (count + runs - 1) / runs;
  chosen_cells = 0;
  for (std::size_t r = 0; r < runs; ++r) {
    const std::size_t stretch_end = (r + 1) * admitted.size() / runs;
    // Each run starts a block as the library's tiles cut the grid (they hold
    // whole blocks of cells): a run that began mid-block would be cut into
    // part-filled blocks, each costing a whole pass, where a full run's
    // cells fill theirs.
    std::size_t first = r * admitted.size() / runs;
    std::size_t aligned = first;
    while (aligned < stretch_end && admitted[aligned] % kBlockCells != 0) ++aligned;
    if (aligned + run_length <= stretch_end) first = aligned;
    const std::size_t end = std::min(stretch_end, first + run_length);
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

}  // namespace

Estimate estimate_run(const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
                      double reading_seconds, const MemoryPlan& memory,
                      const PermutationOptions* test, const std::vector<int>* strata) {
  Estimate e;
  const Samples& s = in.samples;
  e.individuals = s.n_ind;
  e.variables = s.kind == ZNA_CODOMINANT ? s.loci.size() : static_cast<std::size_t>(s.n_col);
  for (const int n : s.n_alleles) e.allele_slots += static_cast<std::size_t>(n);
  if (s.kind == ZNA_CODOMINANT) {
    const std::size_t copies =
        static_cast<std::size_t>(s.n_ind) * static_cast<std::size_t>(s.n_col);
    e.genotype_bytes = s.genotypes.bytes.size() + sizeof(std::uint32_t) * s.genotypes.words.size();
    e.genotype_double_bytes = sizeof(double) * copies;
    // Two bytes a carrier, four beyond 65,536 individuals, when no
    // analysis of every locus counts them exactly.
    e.carrier_list_bytes = (s.n_ind <= 0x10000 ? 2 : 4) * copies;
    if (const std::optional<zna_map_passes> lists = carrier_lists(s, a, 0))
      e.carrier_list_bytes = lists->total_bytes;
  }
  e.passes = memory.passes;
  e.pass_list_bytes = memory.carrier_lists;
  e.n_x = in.grid.n_x();
  e.n_y = in.grid.n_y();
  e.threads = threads;
  e.reading_seconds = reading_seconds;

  std::vector<std::size_t> admitted;
  for (std::size_t c = 0; c < in.mask.size(); ++c) {
    if (in.mask[c] == 1.0) admitted.push_back(c);
  }
  e.admitted = admitted.size();

  // A calibration on many threads cannot be timed by its wall clock: its few
  // cells leave threads idle at its start and end, which a full run's do
  // not. So it measures what the cells cost the threads (the process's user
  // time, all threads) while they compute side by side, which also holds
  // what they slow each other down by (shared caches and memory), and the
  // run's mapping is that cost spread over its threads. Each call also pays
  // a cost of its own, whatever its cells (preparing the samples for the
  // library): timing two sizes and taking the difference keeps it out of the
  // cost per cell, and it is added once to the run's time. The time assumes
  // that the run's threads get their cores to themselves.
  const std::size_t runs = kRunsPerThread * std::max(1u, threads);
  std::size_t count = std::min(admitted.size(), std::max<std::size_t>(16, runs * kBlockCells));
  // At most a tenth of the admitted cells, or two sizes' worth. The sizes
  // double and stop short of passing it, so that the last two always differ
  // by half the last one's cells (a last size capped just above the one
  // before would leave too few between them to time).
  const std::size_t most =
      std::min(admitted.size(), std::max(2 * count, admitted.size() / kCalibrationShare));
  double seconds = 0.0, previous_seconds = 0.0;
  ProcessTimes cpu, previous_cpu;
  std::size_t timed = 0, previous_timed = 0;
  std::vector<double> mask;
  for (int round = 0; count > 0; ++round) {
    previous_seconds = seconds;
    previous_cpu = cpu;
    previous_timed = timed;
    mask = calibration_mask(in.mask, admitted, count, runs, timed);
    const AnalysisInputs sample{in.samples, in.grid, mask, in.dist};
    const ProcessTimes cpu_start = process_times();
    const auto start = std::chrono::steady_clock::now();
    compute(sample, a, tile_side, threads, [](std::size_t, std::size_t) {});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ProcessTimes cpu_end = process_times();
    cpu = {cpu_end.user - cpu_start.user, cpu_end.total - cpu_start.total};
    if (2 * count > most || (round > 0 && seconds - previous_seconds >= kCalibrationSeconds)) {
      break;
    }
    count *= 2;
  }
  e.calibration_cells = timed;
  // No more threads compute side by side than there are blocks of cells.
  const auto blocks = std::max<std::size_t>(1, (e.admitted + kBlockCells - 1) / kBlockCells);
  const double workers = static_cast<double>(std::min<std::size_t>(std::max(1u, threads), blocks));
  double call_seconds = 0.0;
  // The cells' cost is the user time: the kernel's time for page faults
  // belongs to the call's allocations and varies from call to call.
  if (timed > previous_timed && previous_timed > 0 && cpu.user > previous_cpu.user) {
    e.thread_seconds_per_cell =
        (cpu.user - previous_cpu.user) / static_cast<double>(timed - previous_timed);
    e.seconds_per_cell = e.thread_seconds_per_cell / workers;
    // The call's own cost runs on one thread, so its time is the CPU time
    // its cells leave over.
    call_seconds =
        std::max(0.0, cpu.total - e.thread_seconds_per_cell * static_cast<double>(timed));
  } else if (timed > 0) {
    // One size only (a small grid): its wall clock, the call's own cost in it.
    e.seconds_per_cell = seconds / static_cast<double>(timed);
    e.thread_seconds_per_cell = cpu.total / static_cast<double>(timed);
  }
  e.mapping_seconds = call_seconds + e.seconds_per_cell * static_cast<double>(e.admitted);
  if (test != nullptr && test->permutations > 0 && timed > 0) {
    // The same cells tested with few and with more permutations: the
    // difference is what each permutation adds to a cell's thread time (both
    // passes, the permuted data, the null's bookkeeping), free of what every
    // call costs whatever its permutations; scaled to M.
    e.permutations = test->permutations;
    e.null = test->null == NullModel::concordance
                 ? "concordance (" + std::to_string(null_blocks(*test, in.samples)) + " blocks)"
                 : "free";
    const AnalysisInputs sample{in.samples, in.grid, mask, in.dist};
    const auto thread_seconds = [&](long long permutations) {
      PermutationOptions few = *test;
      few.permutations = permutations;
      NullDistribution null;
      const ProcessTimes start = process_times();
      compute_with_test(
          sample, a, few, strata, tile_side, threads, [](std::size_t, std::size_t) {}, null);
      return process_times().user - start.user;
    };
    const long long fewer = std::min<long long>(kFewerPermutations, test->permutations);
    const long long more = std::min<long long>(kMorePermutations, test->permutations);
    const double base = thread_seconds(fewer);
    const double added = more > fewer ? thread_seconds(more) - base : base;
    const double per_permutation = added / static_cast<double>(more > fewer ? more - fewer : fewer);
    e.permutation_seconds_per_cell =
        std::max(0.0, per_permutation) / static_cast<double>(timed) / workers;
    e.mapping_seconds += e.permutation_seconds_per_cell * static_cast<double>(e.admitted) *
                         static_cast<double>(e.permutations);
  }
  e.peak_bytes = memory.peak();
  if (const std::optional<AvailableMemory> available = available_memory()) {
    e.available_bytes = available->bytes;
    e.available_source = available->source;
    e.fits = e.peak_bytes <= memory.held || e.peak_bytes - memory.held <= available->bytes;
  }
  return e;
}

std::string describe(const Estimate& e, const Analysis& a) {
  const auto cells = static_cast<std::size_t>(e.n_x) * static_cast<std::size_t>(e.n_y);
  const char* unit = a.kind == ZNA_QUANTITATIVE ? "traits" : "loci";
  std::string out;
  auto line = [&](const std::string& name, const std::string& value) {
    out += name + ": " + value + "\n";
  };
  line("individuals", std::to_string(e.individuals));
  std::string variables = std::to_string(e.variables) + " " + unit;
  if (a.kind == ZNA_CODOMINANT) variables += ", " + std::to_string(e.allele_slots) + " alleles";
  if (!a.systemic) variables += " (one mapped)";
  line("variables", variables);
  line("grid", std::to_string(e.n_x) + " x " + std::to_string(e.n_y) + " = " +
                   std::to_string(cells) + " cells");
  if (a.kind == ZNA_CODOMINANT) {
    line("genotypes",
         bytes_text(e.genotype_bytes) + " held (" + bytes_text(e.genotype_double_bytes) +
             " as doubles); their lists of carriers up to " + bytes_text(e.carrier_list_bytes));
  }
  if (e.passes > 1) {
    line("passes", std::to_string(e.passes) + " over blocks of loci, each holding at most " +
                       bytes_text(e.pass_list_bytes) + " of carrier lists (--memory)");
  }
  line("cells", std::to_string(e.admitted) + " admitted by the mask");
  line("permutations", std::to_string(e.permutations));
  if (e.permutations > 0) line("null", e.null);
  line("threads", std::to_string(e.threads));
  line("peak memory", bytes_text(e.peak_bytes) + " (" + std::to_string(e.peak_bytes) +
                          " bytes; reading, mapping and writing)");
  if (!e.available_source.empty()) {
    line("available memory", bytes_text(e.available_bytes) + " (" + e.available_source + ")" +
                                 (e.fits ? "" : ": the run would be refused"));
  }
  line("time", seconds_text(e.total_seconds()) + " (reading " + seconds_text(e.reading_seconds) +
                   ", mapping " + (e.permutations > 0 ? "and testing " : "") +
                   seconds_text(e.mapping_seconds) + ": " + seconds_text(e.seconds_per_cell) +
                   " per cell from " + std::to_string(e.calibration_cells) +
                   " calibration cells, " + seconds_text(e.thread_seconds_per_cell) +
                   " of a thread's time each" +
                   (e.permutations > 0 ? ", and " + seconds_text(e.permutation_seconds_per_cell) +
                                             " per cell for each permutation"
                                       : std::string()) +
                   "; writing not included)");
  if (e.permutations > 0) {
    const double core_hours = e.mapping_seconds * static_cast<double>(e.threads) / 3600.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3g", core_hours);
    line("core-hours",
         std::string(text) + " (mapping and testing on " + std::to_string(e.threads) + " threads)");
  }
  return out;
}

}  // namespace zmap
