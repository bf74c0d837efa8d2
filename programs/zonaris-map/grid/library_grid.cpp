/*
 * Translates between the program's grid and the analysis library: grids go in as borrowed views,
 * and refusals come back as option names and reasons.
 */
#include "grid/library_grid.hpp"

#include <algorithm>
#include <new>

#include "errors.hpp"

namespace zmap {

// Copies no positions: the grid and the mask must outlive the view, and resizing their vectors
// leaves it dangling.
zna_grid library_grid(const Grid& grid, const double* mask) {
  zna_grid g;
  // Defaults come first so that fields not assigned below still hold valid values.
  zna_grid_defaults(&g);
  g.n_x = grid.n_x();
  g.n_y = grid.n_y();
  g.grid_x = grid.x.data();
  g.grid_y = grid.y.data();
  g.mask = mask;
  return g;
}

std::string refusal_reason(const zna_error& error) {
  const std::string prefix = std::string(error.argument) + ": ";
  const std::string message = error.message;
  // A message that lacks the prefix is returned whole.
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

void grid_rule_failure(int status, const zna_error& error) {
  if (status == ZNA_ERR_NOMEM) throw std::bad_alloc();
  throw Failure(ExitCode::internal, std::string("the analysis library failed: ") + error.message);
}

std::string layer_name(int layer, const std::string& variable, const std::string& allele) {
  // The 32 extra characters leave room for what the library adds to the two names; the string is
  // cut to the reported length afterwards.
  std::string name(variable.size() + allele.size() + 32, '\0');
  std::size_t length = 0;
  zna_error error{};
  const int status = zna_layer_name(layer, variable.c_str(), allele.c_str(), name.data(),
                                    name.size(), &length, &error);
  if (status != ZNA_OK) grid_rule_failure(status, error);
  name.resize(length);
  return name;
}

std::string option_of(const zna_error& error) {
  std::string option = error.argument;
  std::replace(option.begin(), option.end(), '_', '-');
  return "--" + option;
}

}  // namespace zmap
