#include "output/ordered_chunks.hpp"

#include <algorithm>
#include <vector>

#include "in_parallel.hpp"

namespace zmap {

namespace {

// Chunks per thread in one window: several, so that a thread that drew
// short chunks takes more and none waits long for the slowest.
constexpr std::size_t kChunksPerThread = 4;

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
