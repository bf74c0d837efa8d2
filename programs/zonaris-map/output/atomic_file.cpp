/*
 * Stages a group of files under temporary names and moves them into place together. reserve() or
 * open() records an entry, the caller finishes writing and closes the file, and commit() then
 * renames the entries in the order they were reserved. Until commit() completes, the destructor
 * treats the set as abandoned and deletes the temporaries.
 */
#include "output/atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "errors.hpp"

namespace zmap {

void make_directories(const std::string& path) {
  std::string partial;
  std::size_t pos = 0;
  // Parents come first: a/b/c tries a, a/b, then a/b/c. Searching from the second character keeps
  // a leading slash from being taken as a separator.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
      output_error(partial + ": cannot create the directory: " + std::strerror(errno));
    }
  }
  // EEXIST is also what mkdir reports for an ordinary file of that name, so the full path is
  // checked here.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    output_error(path + ": not a directory");
  }
}

OutputSet::OutputSet(std::string directory) : directory_(std::move(directory)) {}

OutputSet::~OutputSet() {
  if (committed_) return;
  for (const Entry& e : entries_) std::remove(e.temporary_path.c_str());
}

std::string OutputSet::reserve(const std::string& name) {
  Entry e;
  e.final_path = directory_ + "/" + name;
  // Staying in the final directory keeps the rename within one file system; the process id
  // separates concurrent runs.
  e.temporary_path = directory_ + "/." + name + ".partial-" + std::to_string(getpid());
  entries_.push_back(e);
  return e.temporary_path;
}

std::FILE* OutputSet::open(const std::string& name) {
  const std::string path = reserve(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) output_error(directory_ + "/" + name + ": cannot write: " + std::strerror(errno));
  return f;
}

void OutputSet::close(std::FILE* file, const std::string& name) {
  // The error flag must be read before fclose ends the stream, and fclose can itself fail while
  // flushing buffered data.
  const bool write_failed = std::ferror(file) != 0;
  const bool close_failed = std::fclose(file) != 0;
  if (write_failed || close_failed) {
    output_error(directory_ + "/" + name + ": write failed: " + std::strerror(errno));
  }
}

std::vector<std::string> OutputSet::commit() {
  // Catch what would make a rename fail before the first one happens, so
  // that a failed commit leaves no finished file behind.
  for (const Entry& e : entries_) {
    struct stat info {};
    if (stat(e.final_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      output_error(e.final_path + ": a directory of that name is in the way");
    }
  }
  std::vector<std::string> written;
  for (const Entry& e : entries_) {
    if (std::rename(e.temporary_path.c_str(), e.final_path.c_str()) != 0) {
      output_error(e.final_path +
                   ": cannot rename the finished file into place: " + std::strerror(errno));
    }
    written.push_back(e.final_path);
  }
  committed_ = true;
  return written;
}

}  // namespace zmap
