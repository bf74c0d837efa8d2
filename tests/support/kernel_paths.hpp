// Every kernel path of the block summaries: the grid drivers sum blocks of
// cells with the portable, SSE2 or AVX2 kernels, and every differential test
// of the drivers should hold on each. Header-only: it needs the static core
// (zonaris_core), whose internal names it calls.
#ifndef ZONARIS_TESTS_SUPPORT_KERNEL_PATHS_HPP
#define ZONARIS_TESTS_SUPPORT_KERNEL_PATHS_HPP

#include "blocks/blocks.hpp"

namespace zonaris::test {

// check(name) once per path this build and processor have, with at most
// `block_cells` cells in a block (0: the kernels' full block); afterwards the
// default path and block size again.
template <class Check>
void on_every_kernel_path(int block_cells, const Check& check) {
  using zonaris::blocks::Path;
  struct Named {
    Path path;
    const char* name;
  };
  const Named paths[] = {{Path::portable, "portable"}, {Path::sse2, "sse2"}, {Path::avx2, "avx2"}};
  zonaris::blocks::limit_block_cells(block_cells);
  for (const Named& p : paths) {
    if (zonaris::blocks::force_path(p.path)) check(p.name);
  }
  zonaris::blocks::use_default_path();
  zonaris::blocks::limit_block_cells(0);
}

}  // namespace zonaris::test

#endif
