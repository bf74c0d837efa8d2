// The wide kernel paths this processor runs, AVX2 then AVX-512, by the names
// ZONARIS_KERNELS takes: the benchmarks that set one against the other in the
// same run register once per path and end their names with it.
#ifndef ZONARIS_BENCH_WIDE_PATHS_HPP
#define ZONARIS_BENCH_WIDE_PATHS_HPP

#include <utility>
#include <vector>

#include "blocks/blocks.hpp"

namespace zonaris::bench {

inline std::vector<std::pair<const char*, blocks::Path>> wide_paths() {
  std::vector<std::pair<const char*, blocks::Path>> paths;
  for (const char* name : {"avx2", "avx512"}) {
    blocks::Path path{};
    if (blocks::path_named(name, path) && blocks::available(path)) paths.emplace_back(name, path);
  }
  return paths;
}

}  // namespace zonaris::bench

#endif
