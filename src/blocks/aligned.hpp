// Block memory on a 64-byte boundary. The kernels read operator rows and
// accumulators as 16- and 32-byte vectors; one that straddles a cache line
// costs two loads, and malloc's 16-byte alignment makes every other 32-byte
// vector straddle one, which halves the kernels' speed.
#ifndef ZONARIS_SRC_BLOCKS_ALIGNED_HPP
#define ZONARIS_SRC_BLOCKS_ALIGNED_HPP

#include <cstdint>

#include "arrays.hpp"

namespace zonaris::blocks {

class AlignedDoubles {
 public:
  // false (and nothing held) when memory is short.
  bool allocate(Index count) noexcept {
    // malloc gives at least 8-byte alignment: seven doubles more reach the boundary.
    memory_.reset(count >= 0 ? allocate_doubles(count + kSlack) : nullptr);
    const auto at = reinterpret_cast<std::uintptr_t>(memory_.get());
    offset_ = static_cast<Index>((-at & (kBoundary - 1)) / sizeof(double));
    return static_cast<bool>(memory_);
  }
  void reset() noexcept { memory_.reset(); }
  // The first double on the boundary; nullptr when nothing is held (also
  // after a move, which moves the memory).
  double* get() const noexcept { return memory_ ? memory_.get() + offset_ : nullptr; }
  explicit operator bool() const noexcept { return static_cast<bool>(memory_); }

 private:
  static constexpr std::uintptr_t kBoundary = 64;
  static constexpr Index kSlack = 7;
  Owned memory_;
  Index offset_ = 0;
};

}  // namespace zonaris::blocks

#endif
