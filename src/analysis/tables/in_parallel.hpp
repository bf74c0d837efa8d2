// Independent pieces of a table spread over threads.
#ifndef ZONARIS_SRC_ANALYSIS_TABLES_IN_PARALLEL_HPP
#define ZONARIS_SRC_ANALYSIS_TABLES_IN_PARALLEL_HPP

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zonaris::analysis::tables {

// Calls work_on(k) for every k below `count` on up to `threads` threads (0:
// all cores), this one included; fewer when a thread cannot be started. The
// first exception stops the others from taking more and is rethrown here.
template <class Work>
void in_parallel(std::size_t count, unsigned threads, const Work& work_on) {
  if (count == 0) return;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (std::size_t k; !stop && (k = next++) < count;) work_on(k);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
  };
  std::vector<std::thread> pool;
  const std::size_t helpers = std::min<std::size_t>(threads, count) - 1;
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zonaris::analysis::tables

#endif
