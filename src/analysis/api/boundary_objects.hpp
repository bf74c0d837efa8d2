// What zna_boundary_objects and the permutation test both write into a
// caller's zna_boundaries: one copy, so the two cannot differ.
#ifndef ZONARIS_SRC_ANALYSIS_API_BOUNDARY_OBJECTS_HPP
#define ZONARIS_SRC_ANALYSIS_API_BOUNDARY_OBJECTS_HPP

#include "analysis/boundaries/objects.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::api {

// The map that `b` points to (magnitude, angle, studentised, p_fwer, q, its
// u and alpha) over the grid `g`.
boundaries::TestedMap tested_map(const zna_grid& g, const zna_boundaries& b);

// Refuses the outputs of `b` that cannot be written: alpha, capacity, objects,
// object_size.
void check_boundary_outputs(const zna_boundaries& b);

// Writes the objects (up to capacity), object_of_cell over `cells` cells and
// the counts into `b`, then the fields that fit in the caller's struct into
// `caller`.
void write_objects(const boundaries::Objects& found, long long cells, zna_boundaries& b,
                   zna_boundaries* caller);

}  // namespace zonaris::analysis::api

#endif
