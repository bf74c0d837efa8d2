#include "support/allocation_seam.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_calloc(std::size_t count, std::size_t size);
extern "C" void* __real_realloc(void* p, std::size_t size);
extern "C" void __real_free(void* p);

namespace {

// Requested sizes, not usable ones: glibc may hand out a larger chunk than
// asked for when the remainder is too small to split, so usable sizes vary
// from run to run. Blocks are remembered in a fixed open-addressing table
// (the hooks must not allocate), behind one mutex shared by all threads. A
// mutex rather than a spin lock: under ThreadSanitizer spinning threads starve
// the holder and a concurrent test crawls.
constexpr std::size_t kSlots = std::size_t{1} << 16;
struct Slot {
  void* block;
  std::size_t bytes;
  long arming;  // which arming handed it out; 0: none
};
Slot table[kSlots];
void* const kTombstone = &table;
std::mutex lock;

long live_blocks = 0;
long long live_bytes = 0;
long long peak = 0;

bool armed = false;
long arming = 0;  // counts arm_allocations calls
long armed_calls = 0;
long fail_at = 0;
long armed_live = 0;

struct Locked {
  Locked() { lock.lock(); }
  ~Locked() { lock.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

std::size_t home(void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 4) & (kSlots - 1); }

// The failing policy's verdict on one allocation: true when it must fail.
bool refused() {
  const Locked locked;
  if (!armed) return false;
  return ++armed_calls == fail_at;
}

void taken(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  const Locked locked;
  for (std::size_t s = home(p), probes = 0; probes < kSlots; s = (s + 1) & (kSlots - 1), ++probes) {
    if (table[s].block == nullptr || table[s].block == kTombstone) {
      table[s] = {p, bytes, armed ? arming : 0};
      ++live_blocks;
      live_bytes += static_cast<long long>(bytes);
      if (live_bytes > peak) peak = live_bytes;
      if (armed) ++armed_live;
      return;
    }
  }
}

// Blocks that some unwrapped code allocated are not in the table: ignored.
void released(void* p) {
  if (p == nullptr) return;
  const Locked locked;
  for (std::size_t s = home(p), probes = 0; probes < kSlots && table[s].block != nullptr;
       s = (s + 1) & (kSlots - 1), ++probes) {
    if (table[s].block == p) {
      --live_blocks;
      live_bytes -= static_cast<long long>(table[s].bytes);
      if (table[s].arming != 0 && table[s].arming == arming) --armed_live;
      table[s].block = kTombstone;
      return;
    }
  }
}

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
  if (refused()) return nullptr;
  void* p = __real_malloc(size);
  taken(p, size);
  return p;
}

// The compiler may fuse a malloc followed by zero-filling into calloc.
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
  if (refused()) return nullptr;
  void* p = __real_calloc(count, size);
  taken(p, count * size);
  return p;
}

extern "C" void* __wrap_realloc(void* old, std::size_t size) {
  if (refused()) return nullptr;
  void* p = __real_realloc(old, size);
  if (p == nullptr && size != 0) return nullptr;  // the old block is still held
  released(old);
  taken(p, size);
  return p;
}

extern "C" void __wrap_free(void* p) {
  released(p);
  __real_free(p);
}

namespace zonaris::test {

Footprint footprint() {
  const Locked locked;
  return {live_blocks, live_bytes};
}

void reset_peak() {
  const Locked locked;
  peak = live_bytes;
}

long long peak_bytes() {
  const Locked locked;
  return peak;
}

void arm_allocations(long fail) {
  const Locked locked;
  ++arming;
  armed_calls = 0;
  fail_at = fail;
  armed_live = 0;
  armed = true;
}

long disarm_allocations() {
  const Locked locked;
  armed = false;
  return armed_calls;
}

long live_allocations() {
  const Locked locked;
  return armed_live;
}

}  // namespace zonaris::test
