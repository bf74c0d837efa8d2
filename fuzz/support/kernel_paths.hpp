// Every kernel path for one fuzz input: the grid drivers evaluate blocks of
// cells with the portable, SSE2 or AVX2 kernels, and each must give the
// reference's bits. `check` runs once per path this build and processor have,
// with a block size drawn from the input's length (no input byte is spent on
// it, so the committed corpora keep their meaning).
#ifndef ZONARIS_FUZZ_SUPPORT_KERNEL_PATHS_HPP
#define ZONARIS_FUZZ_SUPPORT_KERNEL_PATHS_HPP

#include <cstddef>

#include "blocks/blocks.hpp"

namespace zonaris::fuzz {

template <class Check>
void on_every_kernel_path(std::size_t input_size, const Check& check) {
  using zonaris::blocks::Path;
  const Path paths[] = {Path::portable, Path::sse2, Path::avx2};
  zonaris::blocks::limit_block_cells(static_cast<int>(input_size % 4));  // 0: a full block
  for (const Path p : paths) {
    if (zonaris::blocks::force_path(p)) check();
  }
  zonaris::blocks::limit_block_cells(0);
}

}  // namespace zonaris::fuzz

#endif
