/*
 * Cuts a grid into tiles and has a pool of threads draw them from one shared counter until none is
 * left or one has failed. The caller waits on a condition variable, ticking between waits, then
 * joins the pool and rethrows the first error.
 */
#include "analysis/tiles.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace zmap {

// The side must be positive, or the loops would not advance. Edge tiles are cut short: 10 columns
// with side 4 give [0, 4), [4, 8) and [8, 10).
std::vector<Tile> plan_tiles(int n_x, int n_y, int side) {
  std::vector<Tile> tiles;
  for (int i0 = 0; i0 < n_x; i0 += side) {
    for (int j0 = 0; j0 < n_y; j0 += side) {
      tiles.push_back({i0, std::min(n_x, i0 + side), j0, std::min(n_y, j0 + side)});
    }
  }
  return tiles;
}

void run_tiles(const std::vector<Tile>& tiles, unsigned threads,
               const std::function<void(const Tile&)>& work, const std::function<void()>& tick) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first_error;
  std::mutex mutex;
  std::condition_variable finished;
  unsigned running = 0;

  auto worker = [&] {
    for (;;) {
      // The atomic increment gives each tile to exactly one worker. After a failure no new tile
      // starts, but those already under way run to their end.
      const std::size_t t = next.fetch_add(1);
      if (t >= tiles.size() || failed.load()) break;
      try {
        work(tiles[t]);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!first_error) first_error = std::current_exception();
        failed.store(true);
      }
    }
    const std::lock_guard<std::mutex> lock(mutex);
    --running;
    finished.notify_all();
  };

  // With one thread the calling thread computes; with more, `threads` workers
  // compute and the calling thread only reports progress.
  const unsigned helpers =
      threads <= 1 ? 0u : static_cast<unsigned>(std::min<std::size_t>(threads, tiles.size()));
  std::vector<std::thread> pool;
  {
    // Set before any worker starts, since a quick one could otherwise decrement the unsigned count
    // below zero.
    const std::lock_guard<std::mutex> lock(mutex);
    running = helpers;
  }
  for (unsigned t = 0; t < helpers; ++t) pool.emplace_back(worker);

  if (helpers == 0) {
    // Single-threaded: the calling thread works, ticking between tiles.
    for (const Tile& tile : tiles) {
      work(tile);
      tick();
    }
  } else {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      finished.wait_for(lock, std::chrono::milliseconds(100));
      // Released during the tick so that workers can record an error or sign off meanwhile.
      lock.unlock();
      tick();
      lock.lock();
    }
  }
  // The workers use this function's locals by reference, so all must have ended before it returns
  // or throws.
  for (std::thread& t : pool) t.join();
  if (first_error) std::rethrow_exception(first_error);
}

}  // namespace zmap
