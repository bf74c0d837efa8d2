// Notes and warnings for the user: each is printed on stderr as it arises,
// as "zonaris-map: note: ..." or "zonaris-map: warning: ...", and kept, so
// that the run's report can list what the run said.
#pragma once

#include <string>
#include <vector>

namespace zmap {

void tell_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tell_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct ToldNote {
  bool warning = false;
  std::string text;
};

// Every note and warning told so far in this process, in order.
std::vector<ToldNote> told_notes();

}  // namespace zmap
