// Which kernels run: chosen once from the processor's features, AVX2 where it
// is reported (the operating system must also save the wide registers, which
// __builtin_cpu_supports checks), SSE2 on every other x86-64 processor, plain
// C++ elsewhere.
#include <atomic>

#include "blocks/blocks.hpp"

namespace zonaris::blocks {

namespace {

const Kernels* best() noexcept {
#if ZONARIS_BLOCKS_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &avx2_kernels;
  return &sse2_kernels;
#else
  return &portable_kernels;
#endif
}

const Kernels* of(Path path) noexcept {
  switch (path) {
    case Path::portable: return &portable_kernels;
#if ZONARIS_BLOCKS_X86
    case Path::sse2: return &sse2_kernels;
    case Path::avx2: return __builtin_cpu_supports("avx2") ? &avx2_kernels : nullptr;
#else
    default: return nullptr;
#endif
  }
  return nullptr;
}

std::atomic<const Kernels*> forced{nullptr};
std::atomic<int> cell_limit{0};

}  // namespace

const Kernels& kernels() noexcept {
  const Kernels* k = forced.load(std::memory_order_relaxed);
  if (k != nullptr) return *k;
  static const Kernels* const chosen = best();
  return *chosen;
}

bool available(Path path) noexcept {
#if ZONARIS_BLOCKS_X86
  __builtin_cpu_init();
#endif
  return of(path) != nullptr;
}

bool force_path(Path path) noexcept {
  if (!available(path)) return false;
  forced.store(of(path), std::memory_order_relaxed);
  return true;
}

void limit_block_cells(int cells) noexcept { cell_limit.store(cells, std::memory_order_relaxed); }

int block_cells_limit() noexcept { return cell_limit.load(std::memory_order_relaxed); }

}  // namespace zonaris::blocks
