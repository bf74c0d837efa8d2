/*
 * Takes over the binary's malloc family, forwards each call to glibc and keeps two atomic totals,
 * the bytes live and their highest value. Blocks are weighed by malloc_usable_size, not by the
 * size requested, so that a free can subtract what the allocation added without a header of its
 * own. A measurement calls heap_watch_start, does its work, then subtracts the returned baseline
 * from heap_watch_peak.
 */
#include "counting_malloc.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

// glibc's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> live{0};
std::atomic<long long> high{0};

void grew(void* p) {
  if (p == nullptr) return;
  const long long now =
      live.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
      static_cast<long long>(malloc_usable_size(p));
  long long seen = high.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once this thread stores its total or another
  // has stored one at least as high.
  while (now > seen && !high.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

void shrank(void* p) {
  if (p == nullptr) return;
  live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  grew(p);
  return p;
}

void* calloc(std::size_t count, std::size_t size) {
  void* p = __libc_calloc(count, size);
  grew(p);
  return p;
}

void* realloc(void* old, std::size_t size) {
  // The old block must be measured before the call, which may free it.
  shrank(old);
  void* p = __libc_realloc(old, size);
  // A failed realloc leaves the old block in place.
  grew(p != nullptr || size == 0 ? p : old);
  return p;
}

void free(void* p) {
  shrank(p);
  __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  grew(p);
  return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}

}  // extern "C"

namespace zonaris::bench {

std::size_t heap_watch_start() {
  const long long now = live.load(std::memory_order_relaxed);
  high.store(now, std::memory_order_relaxed);
  return static_cast<std::size_t>(now);
}

std::size_t heap_watch_peak() {
  return static_cast<std::size_t>(high.load(std::memory_order_relaxed));
}

}  // namespace zonaris::bench
