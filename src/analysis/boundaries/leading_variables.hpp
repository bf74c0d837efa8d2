// Which loci or traits carry a boundary object: each one's share of the
// object's systemic sum (the magnitudes the statistic adds up over its
// cells), so that a reader sees whether an edge is carried by a few loci or
// by most of them.
#ifndef ZONARIS_SRC_ANALYSIS_BOUNDARIES_LEADING_VARIABLES_HPP
#define ZONARIS_SRC_ANALYSIS_BOUNDARIES_LEADING_VARIABLES_HPP

#include <cstddef>
#include <vector>

#include "analysis/description.hpp"
#include "analysis/permutation/operators.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::boundaries {

// Fills top_variables and top_shares of objects[k] from the grid cells
// cells[k] (ascending) of the n_x-wide grid: the largest shares first, ties by
// the smaller index, -1 and NaN beyond the analysed variables; a single
// variable's map leaves every object -1 and NaN. Throws std::bad_alloc.
void add_leading_variables(const Description& analysis,
                           const permutation::OperatorSource& operators, int n_x,
                           const std::vector<std::vector<std::size_t>>& cells,
                           zna_boundary_object* objects);

// What an object carries before add_leading_variables: -1 and NaN.
void clear_leading_variables(zna_boundary_object& object);

}  // namespace zonaris::analysis::boundaries

#endif
