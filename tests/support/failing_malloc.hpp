// An allocation-failure injector for tests linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=free: once armed, the N-th allocation
// returns null, and every block handed out while armed is tracked until it is
// freed.
#ifndef ZONARIS_TESTS_SUPPORT_FAILING_MALLOC_HPP
#define ZONARIS_TESTS_SUPPORT_FAILING_MALLOC_HPP

#include <cstddef>

namespace zonaris::test {

// Arms the injector: the `fail_at`-th allocation from now fails (0: none).
void arm_allocations(long fail_at);
// Disarms it and returns the number of allocations made while armed.
long disarm_allocations();
// Blocks handed out while armed and not yet freed.
long live_allocations();

}  // namespace zonaris::test

#endif
