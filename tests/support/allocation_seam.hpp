// The one allocation seam of the harness. A binary that links the
// zonaris_allocation_seam target is linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free, so every heap
// call of the static core (and of the binary's own code) comes through here.
// Two policies watch those calls:
//  - counting, always on: the blocks and requested bytes held, and the most
//    bytes held at once since reset_peak;
//  - failing, while armed: the N-th allocation returns null, and the blocks
//    handed out meanwhile are followed until they are freed.
#ifndef ZONARIS_TESTS_SUPPORT_ALLOCATION_SEAM_HPP
#define ZONARIS_TESTS_SUPPORT_ALLOCATION_SEAM_HPP

namespace zonaris::test {

struct Footprint {
  long blocks;      // blocks allocated and not yet freed
  long long bytes;  // their requested sizes, summed
};

Footprint footprint();
// Starts a new high-water mark at the current footprint.
void reset_peak();
// The most bytes held at once since reset_peak.
long long peak_bytes();

// Arms the failing policy: the `fail_at`-th allocation from now fails (0: none).
void arm_allocations(long fail_at);
// Disarms it and returns the number of allocations made while armed.
long disarm_allocations();
// Blocks handed out while armed and not yet freed.
long live_allocations();

}  // namespace zonaris::test

#endif
