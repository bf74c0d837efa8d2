// Block kernels on AVX-512 (foundation instructions only): eight doubles per
// register, sixteen cells per block, so a block's row fills four registers as
// on AVX2. Each lane is still one cell's x or y sum in the cell's order. A
// cell's additions cannot be split, so each register waits on its last
// addition: with eight cells (two registers a row) a slot pair had four sums
// in flight and the adders idled; sixteen cells give eight, and twice the
// additions per carrier read. This file alone is compiled for AVX-512 (never
// with FMA: a product is rounded before it is added); the dispatcher calls it
// only on processors that report AVX-512F and whose operating system saves
// its registers.
#include "blocks/blocks.hpp"

#if ZONARIS_BLOCKS_X86
#  include <immintrin.h>

#  include <cstdint>

#  include "blocks/chain_templates.hpp"
#  include "blocks/kernel_templates.hpp"

namespace {

struct Avx512 {
  using V = __m512d;
  static constexpr long kWidth = 8;
  static constexpr long kCells = 16;

  static V load(const double* p) noexcept { return _mm512_loadu_pd(p); }
  static V load_once(const double* p) noexcept {
    V v = _mm512_loadu_pd(p);
    __asm__("" : "+v"(v));
    return v;
  }
  static void store(double* p, V v) noexcept { _mm512_storeu_pd(p, v); }
  static V add(V a, V b) noexcept { return _mm512_add_pd(a, b); }
  static V mul(V a, V b) noexcept { return _mm512_mul_pd(a, b); }
  static V sub(V a, V b) noexcept { return _mm512_sub_pd(a, b); }
  static V splat(double x) noexcept { return _mm512_set1_pd(x); }
  static void interleave(V a, V b, V& lo, V& hi) noexcept {
    // Indices from 8 pick b's lanes.
    lo = _mm512_permutex2var_pd(a, _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11), b);
    hi = _mm512_permutex2var_pd(a, _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15), b);
  }
};

}  // namespace

ZONARIS_DEFINE_BLOCK_KERNELS(avx512, Avx512)
ZONARIS_DEFINE_CHAIN_KERNELS(avx512, Avx512)
#endif
