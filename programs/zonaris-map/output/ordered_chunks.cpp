#include "output/ordered_chunks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zmap {

namespace {

// Chunks per thread in one window: several, so that a thread that drew
// short chunks takes more and none waits long for the slowest.
constexpr std::size_t kChunksPerThread = 4;

// Runs work_on(k) for every k below `count`, on up to `threads` threads.
void in_parallel(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t)>& work_on) {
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
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count) - 1;
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers; this thread does the rest
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void write_chunks_in_order(std::FILE* file, std::size_t chunks, unsigned threads,
                           const ChunkFormatter& format) {
  const std::size_t window = std::max(threads, 1u) * kChunksPerThread;
  // Kept from window to window, so that their memory is allocated once.
  std::vector<std::string> texts(std::min(window, chunks));
  for (std::size_t first = 0; first < chunks; first += window) {
    const std::size_t count = std::min(window, chunks - first);
    in_parallel(count, threads, [&](std::size_t k) {
      texts[k].clear();
      format(first + k, texts[k]);
    });
    for (std::size_t k = 0; k < count; ++k) {
      std::fwrite(texts[k].data(), 1, texts[k].size(), file);
    }
    if (std::ferror(file)) return;
  }
}

}  // namespace zmap
