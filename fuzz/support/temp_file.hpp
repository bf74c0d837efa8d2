// The readers that take a path get the fuzzer's bytes through one file per
// process, rewritten for each input.
#ifndef ZONARIS_FUZZ_SUPPORT_TEMP_FILE_HPP
#define ZONARIS_FUZZ_SUPPORT_TEMP_FILE_HPP

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zonaris::fuzz {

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
