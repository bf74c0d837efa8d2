// Output files that appear complete or not at all: each is written under a
// hidden temporary name in its final directory and renamed into place only
// when every file of the run has been written, so an interrupted or failed run
// never leaves a file that looks finished.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zmap {

class OutputSet {
 public:
  explicit OutputSet(std::string directory);
  ~OutputSet();  // removes the temporary files of an uncommitted set
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Reserves `name` in the directory and returns the temporary path to write
  // it to (for writers that open files themselves, such as cairo's).
  std::string reserve(const std::string& name);

  // Opens the temporary file of `name` for writing with stdio.
  std::FILE* open(const std::string& name);
  // Closes a file from open(); an error while writing or closing is an output
  // error naming the file.
  void close(std::FILE* file, const std::string& name);

  // Renames every temporary file to its final name and returns the final paths.
  std::vector<std::string> commit();

  const std::string& directory() const { return directory_; }

 private:
  struct Entry {
    std::string final_path;
    std::string temporary_path;
  };
  std::string directory_;
  std::vector<Entry> entries_;
  bool committed_ = false;
};

// Creates the directory and its missing parents.
void make_directories(const std::string& path);

}  // namespace zmap
