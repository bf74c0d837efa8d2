// Block kernels in plain C++: one double per lane, four cells per block. The
// path for processors without SSE2 or AVX2, and the one every other path is
// checked against besides the reference.
#include "blocks/chain_templates.hpp"
#include "blocks/kernel_templates.hpp"

namespace {

struct Plain {
  using V = double;
  static constexpr long kWidth = 1;
  static constexpr long kCells = 4;

  static V load(const double* p) noexcept { return *p; }
  static V load_once(const double* p) noexcept { return *p; }
  static void store(double* p, V v) noexcept { *p = v; }
  static V add(V a, V b) noexcept { return a + b; }
  static V mul(V a, V b) noexcept { return a * b; }
  static V sub(V a, V b) noexcept { return a - b; }
  static V splat(double x) noexcept { return x; }
  static void interleave(V a, V b, V& lo, V& hi) noexcept {
    lo = a;
    hi = b;
  }
};

}  // namespace

ZONARIS_DEFINE_BLOCK_KERNELS(portable, Plain)
ZONARIS_DEFINE_CHAIN_KERNELS(portable, Plain)
