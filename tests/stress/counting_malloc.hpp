// A counting allocator for binaries linked with
// -Wl,--wrap=malloc,--wrap=free,--wrap=calloc,--wrap=realloc: every block the
// static core (and this binary) takes from the heap is counted until it is
// released, with the largest number of bytes held at once.
#ifndef ZONARIS_TESTS_STRESS_COUNTING_MALLOC_HPP
#define ZONARIS_TESTS_STRESS_COUNTING_MALLOC_HPP

namespace zonaris::stress {

struct Footprint {
  long blocks;      // blocks allocated and not yet freed
  long long bytes;  // their requested sizes, summed
};

Footprint footprint();

// Starts a new high-water mark at the current footprint.
void reset_peak();
// The most bytes held at once since reset_peak.
long long peak_bytes();

}  // namespace zonaris::stress

#endif
