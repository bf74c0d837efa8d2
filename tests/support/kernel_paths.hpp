// Every kernel path of the block summaries: the grid drivers sum blocks of
// cells with the portable, SSE2, AVX2 or AVX-512 kernels, and every differential test
// of the drivers should hold on each. Header-only: it needs the static core
// (zonaris_core), whose internal names it calls.
#ifndef ZONARIS_TESTS_SUPPORT_KERNEL_PATHS_HPP
#define ZONARIS_TESTS_SUPPORT_KERNEL_PATHS_HPP

#include <initializer_list>

#include "blocks/blocks.hpp"

namespace zonaris::test {

// check(name) on `path` when this build and processor have it (false, and
// no call, otherwise), with at most `block_cells` cells in a block (0: the
// kernels' full block); afterwards the default path and block size again.
template <class Check>
bool on_kernel_path(zonaris::blocks::Path path, const char* name, int block_cells,
                    const Check& check) {
  zonaris::blocks::limit_block_cells(block_cells);
  const bool ran = zonaris::blocks::force_path(path);
  if (ran) check(name);
  zonaris::blocks::use_default_path();
  zonaris::blocks::limit_block_cells(0);
  return ran;
}

// check(name) once per path this build and processor have.
template <class Check>
void on_every_kernel_path(int block_cells, const Check& check) {
  for (const char* name : {"portable", "sse2", "avx2", "avx512"}) {
    zonaris::blocks::Path path{};
    zonaris::blocks::path_named(name, path);
    on_kernel_path(path, name, block_cells, check);
  }
}

}  // namespace zonaris::test

#endif
