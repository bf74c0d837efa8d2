/*
 * Each helper throws a Failure with its own exit code, so control never comes back to the line
 * after the call.
 */
#include "errors.hpp"

namespace zmap {

void usage_error(const std::string& message) { throw Failure(ExitCode::usage, message); }
void input_error(const std::string& message) { throw Failure(ExitCode::input, message); }
void grid_error(const std::string& message) { throw Failure(ExitCode::grid, message); }
void output_error(const std::string& message) { throw Failure(ExitCode::output, message); }

}  // namespace zmap
