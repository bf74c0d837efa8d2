/*
 * Draws a one-line progress bar on stderr, overwriting it in place. update does nothing until the
 * run is a second old, then redraws when the share done changes by a tenth of a percent; finish,
 * also called by the destructor, erases the line.
 */
#include "progress.hpp"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace zmap {

namespace {

constexpr auto show_after = std::chrono::seconds(1);
constexpr int bar_width = 40;

}  // namespace

// A per_unit of 0 becomes 1, because update divides by it.
ProgressBar::ProgressBar(bool enabled, const char* unit, std::size_t per_unit)
    : enabled_(enabled && isatty(STDERR_FILENO) == 1), unit_(unit),
      per_unit_(per_unit > 0 ? per_unit : 1), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::size_t done, std::size_t total) {
  if (!enabled_ || total == 0) return;
  done = std::min(done, total);  // a search may overrun the evaluations it planned
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  if (elapsed < show_after) return;
  const int permille =
      static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total));
  if (permille == last_permille_) return;
  last_permille_ = permille;
  // At 456 permille, 456 * 40 / 1000 fills 18 of the 40 places.
  const int filled = permille * bar_width / 1000;
  char bar[bar_width + 1];
  for (int i = 0; i < bar_width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[bar_width] = '\0';
  const double seconds = std::chrono::duration<double>(elapsed).count();
  std::fprintf(stderr, "\r[%s] %3d.%d%%  %zu/%zu %s  %.0fs", bar, permille / 10, permille % 10,
               done / per_unit_, total / per_unit_, unit_, seconds);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::finish() {
  // A second call finds nothing drawn and writes nothing.
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace zmap
