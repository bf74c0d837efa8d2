/*
 * Turns errors into exceptions that end a run: four helpers throw a Failure, pairing the message
 * with one exit code, and quoted prepares an input field for such a message.
 */
#include "errors.hpp"

#include "zonaris_analysis.h"

namespace zmap {

std::string quoted(std::string_view field) {
  char text[128];
  zna_quote_field(field.data(), field.size(), text, sizeof text);
  return text;
}

void usage_error(const std::string& message) { throw Failure(ExitCode::usage, message); }
void input_error(const std::string& message) { throw Failure(ExitCode::input, message); }
void grid_error(const std::string& message) { throw Failure(ExitCode::grid, message); }
void output_error(const std::string& message) { throw Failure(ExitCode::output, message); }

}  // namespace zmap
