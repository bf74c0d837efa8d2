// Tasks spread over worker threads while the calling thread reports progress:
// the callback of the C interface may run only on the caller's thread.
#ifndef ZONARIS_SRC_ANALYSIS_BANDWIDTH_WORKERS_HPP
#define ZONARIS_SRC_ANALYSIS_BANDWIDTH_WORKERS_HPP

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "analysis/bandwidth/bandwidth.hpp"

namespace zonaris::analysis::bandwidth {

// Runs task(t) for every t in [0, count); a task returns false when it could
// not allocate. Tasks write disjoint results, so which thread runs which task
// changes no result. With one thread everything runs on the caller's.
template <class Task>
Outcome run_tasks(Index count, const Run& run, Task&& task) {
  const auto report = [&](Index done) {
    return !run.report || run.report(static_cast<double>(done) / static_cast<double>(count));
  };
  if (count <= 0) return Outcome::done;
  if (run.threads <= 1 || count == 1) {
    for (Index t = 0; t < count; ++t) {
      if (!report(t)) return Outcome::cancelled;
      if (!task(t)) return Outcome::no_memory;
    }
    return report(count) ? Outcome::done : Outcome::cancelled;
  }

  std::atomic<Index> next{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> failed{false};
  Index done = 0;
  std::mutex lock;
  std::condition_variable finished;
  const auto work = [&] {
    for (;;) {
      const Index t = next.fetch_add(1);
      if (t >= count || stop.load()) break;
      bool ok = false;
      try {
        ok = task(t);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      std::lock_guard<std::mutex> hold(lock);
      if (!ok) {
        failed.store(true);
        stop.store(true);
      }
      ++done;
      finished.notify_one();
    }
    std::lock_guard<std::mutex> hold(lock);
    finished.notify_one();
  };

  const Index wanted = static_cast<Index>(run.threads) < count ? run.threads : count;
  std::vector<std::thread> workers;
  Outcome outcome = Outcome::done;
  try {
    for (Index w = 0; w < wanted; ++w) workers.emplace_back(work);
  } catch (...) {
    stop.store(true);
    outcome = Outcome::no_threads;
  }
  {
    std::unique_lock<std::mutex> hold(lock);
    while (outcome == Outcome::done && !stop.load() && done < count) {
      finished.wait_for(hold, std::chrono::milliseconds(50));
      const Index now = done;
      hold.unlock();
      const bool go_on = report(now);
      hold.lock();
      if (!go_on) {
        stop.store(true);
        outcome = Outcome::cancelled;
      }
    }
  }
  for (std::thread& w : workers) w.join();
  if (outcome != Outcome::done) return outcome;
  if (failed.load()) return Outcome::no_memory;
  return report(count) ? Outcome::done : Outcome::cancelled;
}

}  // namespace zonaris::analysis::bandwidth

#endif
