// For the readers of files keyed by grid cell: a small grid picked by one
// byte, and the fuzzer's bytes as a file, since these readers take a path
// (one file per process, rewritten for each input).
#ifndef ZONARIS_FUZZ_SUPPORT_FILE_INPUTS_HPP
#define ZONARIS_FUZZ_SUPPORT_FILE_INPUTS_HPP

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "grid/grid.hpp"

namespace zonaris::fuzz {

// Up to side x side cells, unit spaced: `choice` % side + 1 columns and
// (choice / side) % side + 1 rows.
inline zmap::Grid small_grid(unsigned choice, unsigned side) {
  zmap::Grid grid;
  for (unsigned i = 0; i <= choice % side; ++i) grid.x.push_back(i);
  for (unsigned j = 0; j <= (choice / side) % side; ++j) grid.y.push_back(j);
  return grid;
}

inline std::string& temp_file_path() {
  static std::string path;
  return path;
}

inline void remove_temp_file() { std::remove(temp_file_path().c_str()); }

inline const std::string& write_temp_file(const char* stem, const char* bytes, std::size_t size) {
  std::string& path = temp_file_path();
  if (path.empty()) {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/zonaris-fuzz-" + stem + "-" +
           std::to_string(getpid()) + ".csv";
    std::atexit(remove_temp_file);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes, 1, size, f) != size || std::fclose(f) != 0) std::abort();
  return path;
}

}  // namespace zonaris::fuzz

#endif
