// Blocks of cells: the systemic summaries of several grid cells computed in
// one pass over the data. Each data element is loaded once per block and added
// into the sums of every cell of the block; each cell's sums still start at
// +0.0 and run over the individuals in ascending order, so a cell gets the
// same bits whatever block it is in, and whatever the block size.
//
// A block's operators are held interleaved: row k of the block holds, for
// every cell b, the x weight of individual k at 2b and the y weight at 2b + 1.
#ifndef ZONARIS_SRC_BLOCKS_BLOCKS_HPP
#define ZONARIS_SRC_BLOCKS_BLOCKS_HPP

#include <cstdint>

// The SSE2, AVX2 and AVX-512 kernels exist on x86-64, unless the build asks for the
// portable code alone (so that it can be tested there).
#if defined(__x86_64__) && !defined(ZONARIS_PORTABLE_LANES)
#  define ZONARIS_BLOCKS_X86 1
#endif

namespace zonaris::blocks {

// One locus of compact data, as lists of carriers: for each slot a (an
// allele of a codominant locus; band absent and band present of a dominant
// one) and each of the locus's columns c (two genotype columns, or the one
// column of scores), the individuals carrying a in column c in ascending
// order, as `width`-byte indices at carriers[starts[columns a + c]] up to
// carriers[starts[columns a + c + 1]]. A slot's sums run over its first
// column's list and then its second's. Codes that belong to no slot (missing
// values among them) are on no list.
struct LocusCodes {
  const void* carriers;
  const std::uint32_t* starts;  // columns n_slots + 1 offsets
  int n_slots;
  int columns;  // 1 or 2
  int width;    // 2 or 4
  long out;     // first accumulator row of the locus in the output
};

enum class Path { portable, sse2, avx2, avx512 };

// The most cells any path puts in a block (AVX-512's), for arrays that hold
// one block whatever the path.
constexpr int kMaxCells = 16;

// The kernels of one instruction set, called directly (a switch, not a
// pointer: no indirect call for a sanitizer to check the type of). `cells` is
// the block size; rows of the operators and of every output hold 2 * cells
// doubles. Outputs are written whole (no caller zeroing needed). Operators
// and outputs on a 64-byte boundary (blocks/aligned.hpp) are read at twice
// the speed of malloc's 16-byte one, with the same results.
struct Kernels {
  Path path;
  int cells;
  // out row v: the slope vectors of trait v, whose values (n per trait) hold
  // 0.0 in place of every missing value; only for finite operators.
  void traits(const double* t, long n, const double* values, long count,
              double* out) const noexcept;
  // out rows loci[l].out + a: slot a of locus l, a < n_slots; `cursors` is
  // scratch of one entry per output row.
  void alleles(const double* t, long n, const LocusCodes* loci, long count, double* out,
               std::uint32_t* cursors) const noexcept;
  // The slope chain of a block, one lane per cell (slope_blocks.hpp), over
  // the n x 2 coordinates and `weights`, n rows of `cells` (cell b's weight of
  // individual k at k * cells + b). Cell b's design is [1, x - x0, y - y0]
  // with its grid point (x0, y0) at origin[b] and origin[cells + b], or [1, x,
  // y] where origin is null.
  // gram: the nine sums of X^T W X, sum e = i + 3j of cell b at e * cells + b.
  void gram(const double* weights, const double* coords, long n, const double* origin,
            double* sums) const noexcept;
  // slope_rows: rows 1 and 2 of M^-1 X^T W into t (n rows of 2 * cells, as
  // the summaries read them), from `inverse`'s six rows of cells (M^-1's
  // elements 1, 4, 7, 2, 5, 8 of each cell); `probe` gets, for each cell,
  // 0.0 exactly when every entry of its operator is finite.
  void slope_rows(const double* weights, const double* coords, long n, const double* origin,
                  const double* inverse, double* t, double* probe) const noexcept;
};

// The kernels calls use now: the widest set the processor runs, unless a test
// forced another or the environment variable ZONARIS_KERNELS names one it
// runs (portable, sse2, avx2 or avx512; read once, at the first call).
const Kernels& kernels() noexcept;

// The path of a name as ZONARIS_KERNELS spells it; false for any other name.
bool path_named(const char* name, Path& path) noexcept;

// Whether this build and this processor can run a path.
bool available(Path path) noexcept;

// For tests: make every later call use `path` (false, and no change, when it
// is not available), and put at most `cells` cells in a block (0: as many as
// the kernels take). Set them before calls, not while calls run.
bool force_path(Path path) noexcept;
void use_default_path() noexcept;
void limit_block_cells(int cells) noexcept;
int block_cells_limit() noexcept;

// Each instruction set's kernels, defined in its own file; a build without
// the instructions has none.
#define ZONARIS_BLOCK_KERNELS(isa, block_cells)                                                 \
  namespace isa {                                                                               \
  constexpr int cells = block_cells;                                                            \
  void traits(const double* t, long n, const double* values, long count, double* out) noexcept; \
  void alleles(const double* t, long n, const LocusCodes* loci, long count, double* out,        \
               std::uint32_t* cursors) noexcept;                                                \
  void gram(const double* weights, const double* coords, long n, const double* origin,          \
            double* sums) noexcept;                                                             \
  void slope_rows(const double* weights, const double* coords, long n, const double* origin,    \
                  const double* inverse, double* t, double* probe) noexcept;                    \
  }
ZONARIS_BLOCK_KERNELS(portable, 4)
#if ZONARIS_BLOCKS_X86
ZONARIS_BLOCK_KERNELS(sse2, 4)
ZONARIS_BLOCK_KERNELS(avx2, 8)
ZONARIS_BLOCK_KERNELS(avx512, 16)
#endif
#undef ZONARIS_BLOCK_KERNELS

}  // namespace zonaris::blocks

#endif
