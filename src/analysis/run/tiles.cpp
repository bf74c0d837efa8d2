// Tiles handed out from one atomic counter; the calling thread waits and
// reports. Workers never call the progress callback: hosts such as R allow
// calls into them from their own thread only.
//
// By default the tiles shrink as the work runs out (guided scheduling): each
// takes a share of what is left, so the last tiles are small and no worker
// idles long while another finishes a big one. Fixed 256-cell tiles made 40
// tiles of a 100 x 100 grid, three rounds on 15 threads with a third of the
// last one idle.
#include "analysis/run/tiles.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/refusal.hpp"

namespace zonaris::analysis::run {

namespace {

// Bounds of the automatic tiles: big enough that handing one out costs
// nothing beside its cells, small enough for a short tail.
constexpr std::int64_t kLargestTile = 256;
constexpr std::int64_t kSmallestTile = 8;
// Each automatic tile takes 1/(kShare * workers) of the units left.
constexpr std::int64_t kShare = 2;
// How often the calling thread wakes to report while workers run.
constexpr auto kReportInterval = std::chrono::milliseconds(50);

bool report(const Settings& s, std::int64_t done, std::int64_t total) {
  return s.progress == nullptr || s.progress(s.progress_user, done, total) != 0;
}

// State shared by the workers and the calling thread.
struct Shared {
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::int64_t done = 0;  // units finished, under mutex
  int running = 0;        // workers not yet finished, under mutex
  std::exception_ptr failure;
};

// The size of the next tile when `left` units are left: the fixed size, or
// the automatic share. A block of cells costs a whole pass however few of its
// cells are used, so an automatic tile ending inside one would pay that pass
// twice: the share is rounded up to whole groups of s.align units.
std::int64_t aligned(const Settings& s, std::int64_t size) noexcept {
  const std::int64_t align = std::max<std::int64_t>(1, s.align);
  return (size + align - 1) / align * align;
}

std::int64_t tile_size(const Settings& s, std::int64_t left, int workers) noexcept {
  if (s.tile > 0) return s.tile;
  const std::int64_t share = (left + kShare * workers - 1) / (kShare * workers);
  return aligned(s, std::min(kLargestTile, std::max(kSmallestTile, share)));
}

// Claims the next tile [first, last); false when none is left.
bool claim(std::atomic<std::int64_t>& next, std::int64_t total, const Settings& s, int workers,
           std::int64_t& first, std::int64_t& last) noexcept {
  first = next.load();
  do {
    if (first >= total) return false;
    last = std::min(total, first + tile_size(s, total - first, workers));
  } while (!next.compare_exchange_weak(first, last));
  return true;
}

void worker(Shared& shared, std::int64_t total, const Settings& s, int workers,
            const std::function<void(std::int64_t, std::int64_t)>& work) {
  try {
    std::int64_t first = 0;
    std::int64_t last = 0;
    while (!shared.stop.load() && claim(shared.next, total, s, workers, first, last)) {
      work(first, last);
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.done += last - first;
      shared.changed.notify_one();
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.failure) shared.failure = std::current_exception();
    shared.stop.store(true);
  }
  std::lock_guard<std::mutex> lock(shared.mutex);
  --shared.running;
  shared.changed.notify_one();
}

bool run_inline(std::int64_t total, const Settings& s,
                const std::function<void(std::int64_t, std::int64_t)>& work) {
  const std::int64_t tile = s.tile > 0 ? s.tile : aligned(s, kLargestTile);
  for (std::int64_t first = 0; first < total; first += tile) {
    const std::int64_t last = std::min(total, first + tile);
    work(first, last);
    if (!report(s, last, total)) return false;
  }
  return total > 0 || report(s, 0, 0);
}

}  // namespace

Settings read_settings(const zna_run_options* options) {
  const zna_run_options o = api::read_options(options, "run");
  if (o.threads < 0)
    throw Refusal(ZNA_ERR_ARGUMENT, "threads", "threads: must be 0 (all cores) or more");
  if (o.tile_cells < 0)
    throw Refusal(ZNA_ERR_ARGUMENT, "tile_cells", "tile_cells: must be 0 (default) or more");
  Settings s;
  s.threads = o.threads;
  s.tile = o.tile_cells;
  s.progress = o.progress;
  s.progress_user = o.progress_user;
  s.memory = o.memory_bytes;
  return s;
}

int worker_count(int threads, std::int64_t tiles) noexcept {
  std::int64_t n = threads;
  if (n == 0) n = static_cast<std::int64_t>(std::thread::hardware_concurrency());
  n = std::min(n, tiles);
  return static_cast<int>(std::max<std::int64_t>(n, 1));
}

bool run_tiles(std::int64_t total, const Settings& s,
               const std::function<void(std::int64_t, std::int64_t)>& work) {
  const std::int64_t smallest = s.tile > 0 ? s.tile : kSmallestTile;
  const std::int64_t tiles = (total + smallest - 1) / smallest;
  const int workers = worker_count(s.threads, tiles);
  if (workers == 1) return run_inline(total, s, work);

  Shared shared;
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers));
  bool started = true;
  for (int t = 0; t < workers; ++t) {
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      ++shared.running;
    }
    try {
      pool.emplace_back(worker, std::ref(shared), total, std::cref(s), workers, std::cref(work));
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(shared.mutex);
      --shared.running;
      started = false;
      shared.stop.store(true);
      break;
    }
  }

  bool cancelled = false;
  std::int64_t reported = -1;
  std::unique_lock<std::mutex> lock(shared.mutex);
  while (shared.running > 0) {
    // The predicate keeps a notification that came before the wait from
    // costing a whole interval.
    shared.changed.wait_for(lock, kReportInterval, [&] {
      return shared.running == 0 || (shared.done != reported && !shared.stop.load());
    });
    if (shared.done != reported && !shared.stop.load() && started) {
      reported = shared.done;
      lock.unlock();
      const bool go_on = report(s, reported, total);  // the calling thread, unlocked
      lock.lock();
      if (!go_on) {
        cancelled = true;
        shared.stop.store(true);
      }
    }
  }
  lock.unlock();
  for (std::thread& t : pool) t.join();

  if (shared.failure) std::rethrow_exception(shared.failure);
  if (!started) throw Refusal(ZNA_ERR_THREADS, "threads", "worker threads could not be started");
  if (cancelled) return false;
  if (reported != total && !report(s, total, total)) return false;
  return true;
}

}  // namespace zonaris::analysis::run
