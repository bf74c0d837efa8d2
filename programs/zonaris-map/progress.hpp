// A progress bar on stderr for long runs: shown only when stderr is a
// terminal, and only once a run has taken more than a second, so that quick
// runs and redirected logs stay clean.
#pragma once

#include <chrono>
#include <cstddef>

namespace zmap {

class ProgressBar {
 public:
  explicit ProgressBar(bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::size_t done, std::size_t total);
  // Clears the bar's line, if it was drawn.
  void finish();

 private:
  bool enabled_;
  bool drawn_ = false;
  int last_permille_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace zmap
