/*
 * Formats printf-style messages, prints each to stderr and then appends it to one list for the
 * whole process. A mutex guards that list, and readers get a copy.
 */
#include "notes.hpp"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zmap {

namespace {

std::mutex told_mutex;
std::vector<ToldNote>& told() {
  static std::vector<ToldNote> notes;
  return notes;
}

void tell(bool warning, const char* format, std::va_list args) {
  std::va_list copy;
  // Measuring uses up an argument list, so it runs on a copy and leaves args for the real write.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0u, '\0');
  // The extra byte is the string's own terminator, which vsnprintf overwrites with another null.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  std::fprintf(stderr, "zonaris-map: %s: %s\n", warning ? "warning" : "note", text.c_str());
  const std::lock_guard<std::mutex> lock(told_mutex);
  told().push_back({warning, std::move(text)});
}

}  // namespace

void tell_note(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  tell(false, format, args);
  va_end(args);
}

void tell_warning(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  tell(true, format, args);
  va_end(args);
}

std::vector<ToldNote> told_notes() {
  const std::lock_guard<std::mutex> lock(told_mutex);
  return told();
}

}  // namespace zmap
