/*
 * Counts allocations while armed, makes a chosen one return null and records the blocks handed
 * out. Arming resets the shared counters, the wrapped allocators update them, and disarming
 * returns the count but keeps the table for the live-block query.
 */
#include "support/failing_malloc.hpp"

#include <atomic>
#include <cstdlib>

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_calloc(std::size_t count, std::size_t size);
extern "C" void __real_free(void* p);

namespace {

// Fixed storage: the hooks must not allocate.
constexpr int kTracked = 4096;
void* live[kTracked];
int live_count = 0;
bool armed = false;
long calls = 0;
long fail_at = 0;

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
  if (!armed) return __real_malloc(size);
  ++calls;
  // `calls` is already at least 1 here, so a `fail_at` of 0 never matches.
  if (calls == fail_at) return nullptr;
  void* p = __real_malloc(size);
  if (p != nullptr && live_count < kTracked) live[live_count++] = p;
  return p;
}

// The compiler may fuse a malloc followed by zero-filling into calloc.
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
  if (!armed) return __real_calloc(count, size);
  ++calls;
  if (calls == fail_at) return nullptr;
  void* p = __real_calloc(count, size);
  if (p != nullptr && live_count < kTracked) live[live_count++] = p;
  return p;
}

// Searches the table even when disarmed, so a block freed after disarming still leaves it. The
// last entry fills the gap.
extern "C" void __wrap_free(void* p) {
  for (int e = 0; e < live_count; ++e) {
    if (live[e] == p) {
      live[e] = live[--live_count];
      break;
    }
  }
  __real_free(p);
}

namespace zonaris::test {

void arm_allocations(long fail) {
  calls = 0;
  fail_at = fail;
  live_count = 0;
  armed = true;
}

long disarm_allocations() {
  armed = false;
  return calls;
}

long live_allocations() { return live_count; }

}  // namespace zonaris::test
