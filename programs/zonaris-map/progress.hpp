// A progress bar on stderr for long runs: shown only when stderr is a
// terminal, and only once a run has taken more than a second, so that quick
// runs and redirected logs stay clean.
#pragma once

#include <chrono>
#include <cstddef>

namespace zmap {

class ProgressBar {
 public:
  // Counts `unit`s of work; the library may report `per_unit` steps for each
  // (the bandwidth search reports 1000 per evaluation).
  explicit ProgressBar(bool enabled, const char* unit = "cells", std::size_t per_unit = 1);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::size_t done, std::size_t total);
  // Clears the bar's line, if it was drawn.
  void finish();

 private:
  bool enabled_;
  const char* unit_;
  std::size_t per_unit_;
  bool drawn_ = false;
  int last_permille_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace zmap
