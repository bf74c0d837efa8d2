// A counting allocator for the memory benchmarks: replaces malloc and friends
// in the benchmark binary (the statically linked library calls them too) and
// keeps the bytes live and their high-water mark.
#ifndef ZONARIS_BENCH_COUNTING_MALLOC_HPP
#define ZONARIS_BENCH_COUNTING_MALLOC_HPP

#include <cstddef>

namespace zonaris::bench {

// Resets the high-water mark to the bytes live now, and returns them.
std::size_t heap_watch_start();
// The high-water mark since the last start.
std::size_t heap_watch_peak();

}  // namespace zonaris::bench

#endif
