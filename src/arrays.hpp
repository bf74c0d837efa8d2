// Heap arrays and index arithmetic shared by every subsystem.
#ifndef ZONARIS_SRC_ARRAYS_HPP
#define ZONARIS_SRC_ARRAYS_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

static_assert(sizeof(int) == 4, "the interface passes counts as 32-bit ints");
static_assert(std::numeric_limits<double>::is_iec559, "the interface passes IEEE 754 doubles");

namespace zonaris {

// Counts cross the boundary as 32-bit ints; every element count and offset
// built from them is formed in 64 bits so that no product can wrap.
using Index = std::int64_t;

inline Index widen(int n) noexcept { return static_cast<Index>(n); }

// Product of two counts, or -1 when either is negative (a size that cannot be
// allocated).
inline Index element_count(int rows, int cols) noexcept {
  if (rows < 0 || cols < 0) return -1;
  return widen(rows) * widen(cols);
}

// A new array of `count` doubles from malloc, which hosts release with free.
// A negative count, or one whose byte size does not fit, gives nullptr without
// calling the allocator; a zero count still gives a pointer free accepts.
inline double* allocate_doubles(Index count) noexcept {
  constexpr Index max_count =
      static_cast<Index>(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(double));
  if (count < 0 || count > max_count) return nullptr;
  const std::size_t bytes = count == 0 ? 1 : static_cast<std::size_t>(count) * sizeof(double);
  return static_cast<double*>(std::malloc(bytes));
}

struct FreeDeleter {
  void operator()(double* p) const noexcept { std::free(p); }
};

// One array of a cell's working set: released on every path out of the cell.
using Owned = std::unique_ptr<double, FreeDeleter>;

// An array of doubles that starts on a 64-byte cache line, for the rows of a
// block's operators and sums (2 x 8 doubles: two whole lines) that the
// kernels gather. malloc promises 16 bytes only: a row starting mid-line
// spans three lines and splits half of its vector loads, and threads whose
// block memory fell that way took a sixth longer over the same cells.
// Allocated from malloc with a line's worth of spare doubles.
class LineDoubles {
 public:
  // False (and nothing held) when the memory cannot be had.
  bool allocate(Index count) noexcept {
    constexpr Index kSpare = kLine / static_cast<Index>(sizeof(double));
    line_ = nullptr;
    raw_.reset(allocate_doubles(count < 0 ? -1 : count + kSpare));
    if (!raw_) return false;
    void* start = raw_.get();
    std::size_t space = static_cast<std::size_t>(count + kSpare) * sizeof(double);
    line_ = static_cast<double*>(
        std::align(kLine, static_cast<std::size_t>(count) * sizeof(double), start, space));
    if (line_ == nullptr) raw_.reset();
    return line_ != nullptr;
  }
  void reset() noexcept {
    raw_.reset();
    line_ = nullptr;
  }
  double* get() const noexcept { return line_; }
  explicit operator bool() const noexcept { return line_ != nullptr; }

 private:
  static constexpr std::size_t kLine = 64;
  Owned raw_;
  double* line_ = nullptr;
};

// A new array of `count` elements of a trivial type from malloc, with the
// same rules as allocate_doubles.
template <class T>
T* allocate_array(Index count) noexcept {
  constexpr Index max_count = static_cast<Index>(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T));
  if (count < 0 || count > max_count) return nullptr;
  const std::size_t bytes = count == 0 ? 1 : static_cast<std::size_t>(count) * sizeof(T);
  return static_cast<T*>(std::malloc(bytes));
}

struct FreeAny {
  void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
using OwnedArray = std::unique_ptr<T[], FreeAny>;

}  // namespace zonaris

#endif
