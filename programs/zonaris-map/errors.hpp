// Exit codes of zonaris-map and the exception that carries a message and its
// code up to main, which prints it once. Nothing is written to --out before
// every input has been checked, so an error never leaves partial output.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zmap {

enum class ExitCode : int {
  ok = 0,
  internal = 1,   // a bug or an exhausted resource (memory, threads)
  memory = 1,     // a run refused before it starts: it needs more memory than is available
  usage = 2,      // options that cannot work together, a missing --bandwidth
  input = 3,      // a table, distances or mask file that is unreadable or malformed
  grid = 4,       // a grid or mask that leaves nothing to compute
  output = 5,     // a file under --out that cannot be written
  no_choice = 6,  // the bandwidth search found its best point at an end of its range
};

class Failure : public std::runtime_error {
 public:
  Failure(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const noexcept { return code_; }

 private:
  ExitCode code_;
};

// A field quoted for a message: 'text', or for a long one its first 40 bytes
// and its length, so that a huge bad field cannot flood the terminal (the
// analysis library's zna_quote_field, which quotes its own messages' fields).
std::string quoted(std::string_view field);

[[noreturn]] void usage_error(const std::string& message);
[[noreturn]] void input_error(const std::string& message);
[[noreturn]] void grid_error(const std::string& message);
[[noreturn]] void output_error(const std::string& message);

}  // namespace zmap
