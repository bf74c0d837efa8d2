// Our grid as the analysis library's grid rules read it, and what is left of
// their refusals once we word them ourselves.
#pragma once

#include <string>

#include "grid/grid.hpp"
#include "zonaris_analysis.h"

namespace zmap {

// A view of `grid` (and of `mask`, n_x*n_y values, when given).
zna_grid library_grid(const Grid& grid, const double* mask = nullptr);

// The library's message without the argument it starts with ("margin: ...").
std::string refusal_reason(const zna_error& error);

// A grid rule that failed for a reason other than its arguments: out of
// memory, or an internal error with the library's message.
[[noreturn]] void grid_rule_failure(int status, const zna_error& error);

// The name of a layer and the stem of its files (a ZNA_LAYER_*), from the
// library's rule.
std::string layer_name(int layer, const std::string& variable = "", const std::string& allele = "");

// The option that carries one of the library's arguments: grid_x is
// --grid-x, margin is --margin.
std::string option_of(const zna_error& error);

}  // namespace zmap
