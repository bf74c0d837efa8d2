// Block kernels on SSE2 (every x86-64 processor): two doubles per register,
// four cells per block, so a block's row fills four registers.
#include "blocks/blocks.hpp"

#if ZONARIS_BLOCKS_X86
#  include <emmintrin.h>

#  include <cstdint>

#  include "blocks/chain_templates.hpp"
#  include "blocks/kernel_templates.hpp"

namespace {

struct Sse2 {
  using V = __m128d;
  static constexpr long kWidth = 2;
  static constexpr long kCells = 4;

  static V load(const double* p) noexcept { return _mm_loadu_pd(p); }
  static V load_once(const double* p) noexcept {
    V v = _mm_loadu_pd(p);
    __asm__("" : "+x"(v));
    return v;
  }
  static void store(double* p, V v) noexcept { _mm_storeu_pd(p, v); }
  static V add(V a, V b) noexcept { return _mm_add_pd(a, b); }
  static V mul(V a, V b) noexcept { return _mm_mul_pd(a, b); }
  static V sub(V a, V b) noexcept { return _mm_sub_pd(a, b); }
  static V splat(double x) noexcept { return _mm_set1_pd(x); }
  static void interleave(V a, V b, V& lo, V& hi) noexcept {
    lo = _mm_unpacklo_pd(a, b);
    hi = _mm_unpackhi_pd(a, b);
  }
};

}  // namespace

ZONARIS_DEFINE_BLOCK_KERNELS(sse2, Sse2)
ZONARIS_DEFINE_CHAIN_KERNELS(sse2, Sse2)
#endif
