// Block kernels on AVX2: four doubles per register, eight cells per block.
// This file alone is compiled for AVX2 (never with FMA: a product is rounded
// before it is added); the dispatcher calls it only on processors that report
// AVX2, and nothing it defines besides the kernel table is visible to other
// files.
#include "blocks/blocks.hpp"

#if ZONARIS_BLOCKS_X86
#  include <immintrin.h>

#  include <cstdint>

#  include "blocks/chain_templates.hpp"
#  include "blocks/kernel_templates.hpp"

namespace {

struct Avx2 {
  using V = __m256d;
  static constexpr long kWidth = 4;
  static constexpr long kCells = 8;

  static V load(const double* p) noexcept { return _mm256_loadu_pd(p); }
  static V load_once(const double* p) noexcept {
    V v = _mm256_loadu_pd(p);
    __asm__("" : "+x"(v));
    return v;
  }
  static void store(double* p, V v) noexcept { _mm256_storeu_pd(p, v); }
  static V add(V a, V b) noexcept { return _mm256_add_pd(a, b); }
  static V mul(V a, V b) noexcept { return _mm256_mul_pd(a, b); }
  static V sub(V a, V b) noexcept { return _mm256_sub_pd(a, b); }
  static V splat(double x) noexcept { return _mm256_set1_pd(x); }
  static void interleave(V a, V b, V& lo, V& hi) noexcept {
    const V even = _mm256_unpacklo_pd(a, b);  // a0 b0 a2 b2
    const V odd = _mm256_unpackhi_pd(a, b);   // a1 b1 a3 b3
    lo = _mm256_permute2f128_pd(even, odd, 0x20);
    hi = _mm256_permute2f128_pd(even, odd, 0x31);
  }
};

}  // namespace

ZONARIS_DEFINE_BLOCK_KERNELS(avx2, Avx2)
ZONARIS_DEFINE_CHAIN_KERNELS(avx2, Avx2)
#endif
