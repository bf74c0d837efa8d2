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

// A new array of `count` elements of a trivial type from malloc, with the
// same rules as allocate_doubles.
template <class T>
T* allocate_array(Index count) noexcept {
  constexpr Index max_count =
      static_cast<Index>(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T));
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
