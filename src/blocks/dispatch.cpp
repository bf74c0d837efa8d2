// Which kernels run: chosen once from the processor's features, AVX-512 or
// AVX2 where it is reported (the operating system must also save the wide
// registers, which __builtin_cpu_supports checks), SSE2 on every other x86-64
// processor, plain C++ elsewhere. ZONARIS_KERNELS may name a narrower path,
// so that every path can be timed or run end to end on one machine; the
// results are the same bits on every path.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "blocks/blocks.hpp"

namespace zonaris::blocks {

namespace {

// Each table pairs a path with that path's block size. Operator rows are 2 * cells doubles wide,
// so a buffer laid out for one table must only be passed to kernels called through that same
// table.
const Kernels kPortable{Path::portable, portable::cells};
#if ZONARIS_BLOCKS_X86
const Kernels kSse2{Path::sse2, sse2::cells};
const Kernels kAvx2{Path::avx2, avx2::cells};
const Kernels kAvx512{Path::avx512, avx512::cells};
#endif

// Null means the path cannot run here: not built for this platform, or not reported by the
// processor.
const Kernels* of(Path path) noexcept {
  switch (path) {
    case Path::portable: return &kPortable;
#if ZONARIS_BLOCKS_X86
    case Path::sse2: return &kSse2;
    // __builtin_cpu_init fills the data __builtin_cpu_supports reads, which matters if this runs
    // during static initialisation; repeating it is harmless.
    case Path::avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
    case Path::avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") ? &kAvx512 : nullptr;
#else
    default: return nullptr;
#endif
  }
  return nullptr;
}

// An unknown or unavailable name is ignored: with avx512 named on a processor that stops at AVX2,
// of() gives null and the loop below settles on avx2.
const Kernels* best() noexcept {
  Path named = Path::portable;
  const char* variable = std::getenv("ZONARIS_KERNELS");
  if (variable != nullptr && path_named(variable, named) && of(named) != nullptr) {
    return of(named);
  }
  // Widest first, since the first available path wins.
  for (Path path : {Path::avx512, Path::avx2, Path::sse2}) {
    if (of(path) != nullptr) return of(path);
  }
  return &kPortable;
}

// Null means no override. Otherwise it points at one of the constant tables above, so relaxed
// ordering is enough.
std::atomic<const Kernels*> forced{nullptr};
std::atomic<int> cell_limit{0};

}  // namespace

// The default case also takes every path on builds without the x86 kernels. The kernel zeroes
// `out` itself, count rows of 2 * cells doubles.
void Kernels::traits(const double* t, long n, const double* values, long count,
                     double* out) const noexcept {
  switch (path) {
#if ZONARIS_BLOCKS_X86
    case Path::avx512: avx512::traits(t, n, values, count, out); return;
    case Path::avx2: avx2::traits(t, n, values, count, out); return;
    case Path::sse2: sse2::traits(t, n, values, count, out); return;
#endif
    default: portable::traits(t, n, values, count, out); return;
  }
}

// `cursors` is scratch with an entry per accumulator row, set by the kernel. With 8 cells, a locus
// with out = 3 and two slots fills rows 3 and 4, doubles 48 to 79 of `out`.
void Kernels::alleles(const double* t, long n, const LocusCodes* loci, long count, double* out,
                      std::uint32_t* cursors) const noexcept {
  switch (path) {
#if ZONARIS_BLOCKS_X86
    case Path::avx512: avx512::alleles(t, n, loci, count, out, cursors); return;
    case Path::avx2: avx2::alleles(t, n, loci, count, out, cursors); return;
    case Path::sse2: sse2::alleles(t, n, loci, count, out, cursors); return;
#endif
    default: portable::alleles(t, n, loci, count, out, cursors); return;
  }
}

// A null `origin` selects the raw design. Entry e of lane b's 3 x 3 matrix lands in sums[e * cells
// + b].
void Kernels::gram(const double* weights, const double* coords, long n, const double* origin,
                   double* sums) const noexcept {
  switch (path) {
#if ZONARIS_BLOCKS_X86
    case Path::avx512: avx512::gram(weights, coords, n, origin, sums); return;
    case Path::avx2: avx2::gram(weights, coords, n, origin, sums); return;
    case Path::sse2: sse2::gram(weights, coords, n, origin, sums); return;
#endif
    default: portable::gram(weights, coords, n, origin, sums); return;
  }
}

// `inverse` holds six rows of `cells`, and `origin` must match the one given to gram. A lane's
// probe is 0.0 when its operator is finite.
void Kernels::slope_rows(const double* weights, const double* coords, long n, const double* origin,
                         const double* inverse, double* t, double* probe) const noexcept {
  switch (path) {
#if ZONARIS_BLOCKS_X86
    case Path::avx512: avx512::slope_rows(weights, coords, n, origin, inverse, t, probe); return;
    case Path::avx2: avx2::slope_rows(weights, coords, n, origin, inverse, t, probe); return;
    case Path::sse2: sse2::slope_rows(weights, coords, n, origin, inverse, t, probe); return;
#endif
    default: portable::slope_rows(weights, coords, n, origin, inverse, t, probe); return;
  }
}

// The override is read on every call, the default chosen once, so later changes to the environment
// variable have no effect. A reference already held keeps its path and block size.
const Kernels& kernels() noexcept {
  const Kernels* k = forced.load(std::memory_order_relaxed);
  if (k != nullptr) return *k;
  static const Kernels* const chosen = best();
  return *chosen;
}

// Matching is exact and case-sensitive; `path` is left untouched on false.
bool path_named(const char* name, Path& path) noexcept {
  const struct {
    const char* name;
    Path path;
  } names[] = {{"portable", Path::portable},
               {"sse2", Path::sse2},
               {"avx2", Path::avx2},
               {"avx512", Path::avx512}};
  for (const auto& n : names) {
    if (std::strcmp(name, n.name) == 0) {
      path = n.path;
      return true;
    }
  }
  return false;
}

bool available(Path path) noexcept { return of(path) != nullptr; }

// On false, any earlier override stays in force.
bool force_path(Path path) noexcept {
  const Kernels* k = of(path);
  if (k == nullptr) return false;
  forced.store(k, std::memory_order_relaxed);
  return true;
}

void use_default_path() noexcept { forced.store(nullptr, std::memory_order_relaxed); }

// Stored as given, with no range check; 0 until first set.
void limit_block_cells(int cells) noexcept { cell_limit.store(cells, std::memory_order_relaxed); }

int block_cells_limit() noexcept { return cell_limit.load(std::memory_order_relaxed); }

}  // namespace zonaris::blocks
