// Work split into tiles over worker threads, with progress reported and
// cancellation decided on the calling thread only.
#ifndef ZONARIS_SRC_ANALYSIS_RUN_TILES_HPP
#define ZONARIS_SRC_ANALYSIS_RUN_TILES_HPP

#include <cstddef>
#include <cstdint>
#include <functional>

#include "zonaris_analysis.h"

namespace zonaris::analysis::run {

struct Settings {
  int threads = 0;        // 0: all cores
  std::int64_t tile = 0;  // units per tile; 0: automatic, shrinking tiles
  // Automatic tiles hold a multiple of this many units (all but the last), so
  // that a caller who works in groups of units (cells in blocks) gets no
  // group cut in two at a tile's end.
  std::int64_t align = 1;
  zna_progress_fn progress = nullptr;
  void* progress_user = nullptr;
  std::size_t memory = 0;  // bytes the carrier lists may take at once; 0: no limit
};

// Settings from the caller's run options (NULL: defaults); refuses negative
// counts.
Settings read_settings(const zna_run_options* options);

// The number of workers for `tiles` tiles: the thread count (0: all cores),
// never more than the tiles, at least 1.
int worker_count(int threads, std::int64_t tiles) noexcept;

// Calls work(first, last) for consecutive unit ranges [first, last) that
// together cover [0, total), each exactly once, on worker threads (inline when
// one worker suffices). Tiles hold settings.tile units, or with 0 a share of
// the units left (at most 256, at least 8, rounded up to settings.align), so
// that the last ones are small. Tiles are independent, so the order in which
// they run changes no result. The progress callback runs on the calling thread only,
// with the units finished so far. Returns false when it asked to cancel (some
// tiles then never ran). An exception in a worker stops the others and is
// rethrown here; threads that cannot be started give a ZNA_ERR_THREADS
// refusal.
bool run_tiles(std::int64_t total, const Settings& settings,
               const std::function<void(std::int64_t, std::int64_t)>& work);

}  // namespace zonaris::analysis::run

#endif
