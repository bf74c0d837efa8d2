// A permutation test over the cells of a family: the observed statistic, m
// permutations in two passes (per-cell moments and exceedances, then the
// maxima of the studentised statistic over the same permutations), and the
// p-values that follow.
//
// Work is split into tiles of consecutive cells; a worker takes a whole tile
// and runs both passes over it, its statistics taken from a replicate source
// (replicates.hpp: the free permutation builds the tile's operators once and
// evaluates each permutation over them; the concordance null looks up each
// block's displaced map). The second pass
// goes over the permutations in batches of kBatch: all tiles give their
// maxima of one batch, the maximum over the workers of each permutation then
// counts for every cell at or below it (FamilyCounts), and the next batch
// starts, so that nothing grows with m. The first batch also runs the first
// pass over all m; a later batch builds each tile's operators again and
// regenerates its permutations. In a run of one batch the first pass keeps
// the tile's statistics of every permutation for the second when they fit in
// `statistic_bytes` (tiles are cut, down to 64 cells, to make them fit);
// otherwise the second pass regenerates the permutations and evaluates them
// again, so memory never grows with m times the cells. Every per-cell result
// depends only on (seed, k) and the cell, and the maximum is exact in any
// order, so the results are the same bits for any thread count and tile size.
//
// Memory per worker: the tile's operators (tile cells x 2 n_ind doubles, at
// most about `operator_bytes` unless a single block of cells is larger), one
// chunk of permuted observations (at most `term_budget` bytes, or one locus or
// trait if that is larger) with the kernels' output rows of its variables,
// min(m, kBatch) doubles of maxima, n_ind ints, and the kept statistics (tile
// cells x m doubles, at most `statistic_bytes`). Shared: the class codes (a
// byte per individual and genotype or score column used, four bytes for loci
// of 255 slots or more, or the traits' values once more), min(m, kBatch)
// doubles and about ten numbers per cell of the family. None of it depends on
// m beyond kBatch.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_ENGINE_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_ENGINE_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/description.hpp"
#include "analysis/permutation/generator.hpp"
#include "analysis/permutation/operators.hpp"
#include "analysis/permutation/replicates.hpp"

namespace zonaris::analysis::permutation {

// The working memory of a worker thread, as include/zonaris_analysis.h
// (zna_permutation_test) and the README state it.
inline constexpr std::size_t kChunkBytes = std::size_t{128} << 10;         // permuted observations
inline constexpr std::size_t kTileOperatorBytes = std::size_t{8} << 20;    // a tile's operators
inline constexpr std::size_t kKeptStatisticBytes = std::size_t{16} << 20;  // a tile's statistics
// Permutations per batch of the second pass: 256 KiB of maxima per worker.
// A tile keeps its statistics only when m <= statistic_bytes / (64 cells x 8
// bytes), which is kBatch with the default budget, so a run of more than one
// batch would not have kept them anyway.
inline constexpr long long kBatch = 32768;

// Watches the second pass, where each permutation's statistics are
// studentised: what is recorded beyond the maxima (the boundary objects'
// raised cells) comes in through here, whatever produced the statistics.
class SecondPassObserver {
 public:
  virtual ~SecondPassObserver() = default;
  // On the calling thread, before permutations first..last, over tiles of
  // `tile_cells` consecutive cells of the family.
  virtual void start_batch(long long first, long long last, std::size_t tile_cells) = 0;
  // On a worker: the studentised statistics t[0..count) of permutation k at
  // the family's cells first..first + count - 1. A tile's permutations come
  // in ascending order, from one worker.
  virtual void observe(long long k, std::size_t first, const double* t, std::size_t count) = 0;
  // On the calling thread, once the first pass has given every cell's
  // observed studentised statistic (in the family's order), before the
  // first batch ends.
  virtual void observed(const std::vector<double>& studentised) = 0;
  // On the calling thread, once every tile of the batch is in.
  virtual void end_batch() = 0;
};

struct Settings {
  std::uint64_t seed = 0;
  long long permutations = 0;  // m >= 1
  int threads = 1;             // >= 1 (the shims turn 0 into the core count)
  int tile_cells = 0;          // 0: from the memory budget and the thread count
  std::size_t term_budget = kChunkBytes;
  std::size_t operator_bytes = kTileOperatorBytes;
  std::size_t statistic_bytes = kKeptStatisticBytes;
  int (*progress)(void* user, long long done, long long total) = nullptr;
  void* progress_user = nullptr;
  // Optional, the caller's: the maximum studentised statistic of permutation
  // k = 1..maxima_count at k - 1 (maxima_count <= m).
  double* maxima = nullptr;
  long long maxima_count = 0;
  SecondPassObserver* observer = nullptr;  // optional, the caller's
};

// Results per cell of the family, in the family's order.
struct Outcome {
  std::vector<double> observed;     // the statistic, bit for bit the driver's value
  std::vector<double> p;            // (b + 1) / (m + 1)
  std::vector<double> studentised;  // the observed statistic studentised by its permutation moments
  std::vector<double> p_fwer;       // single-step max-T adjusted
  std::vector<double> q;            // Benjamini-Hochberg
  double observed_maximum = 0.0;    // the maximum observed studentised statistic
  double global_p = 0.0;            // family-wise p of "a boundary anywhere"
};

enum class Status { ok, cancelled, no_memory, no_threads };

// family: the cells tested (admitted, supported, finite), each once, those
// the source's tiles index. Progress counts permutation passes: total 2m.
Status run(const ReplicateSource& source, const std::vector<Cell>& family, const Settings& settings,
           Outcome& outcome);

// The free (or stratified) permutation of the individuals.
Status run(const Description& analysis, const Shuffler& shuffler, const OperatorSource& operators,
           const std::vector<Cell>& family, const Settings& settings, Outcome& outcome);

}  // namespace zonaris::analysis::permutation

#endif
