// Block kernels in plain C++: one double per lane, four cells per block. The
// path for processors without SSE2 or AVX2, and the one every other path is
// checked against besides the reference.
#include <cstdint>
#include <cstring>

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
  static V splat(double x) noexcept { return x; }
  static V mask(const std::uint64_t* m) noexcept {
    double v;
    std::memcpy(&v, m, sizeof v);
    return v;
  }
  static V keep(V m, V a) noexcept {
    std::uint64_t mb;
    std::uint64_t ab;
    std::memcpy(&mb, &m, sizeof mb);
    std::memcpy(&ab, &a, sizeof ab);
    ab &= mb;
    double v;
    std::memcpy(&v, &ab, sizeof v);
    return v;
  }
};

}  // namespace

namespace zonaris::blocks {
const Kernels portable_kernels = kernel_set<Plain>("portable");
}
