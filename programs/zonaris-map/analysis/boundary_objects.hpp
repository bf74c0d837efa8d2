// The boundary objects of the tested surface: the groups of touching cells
// with z at or above --cluster-z, each with its p against the permutations'
// largest objects (the analysis library's zna_boundary_objects).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"
#include "zonaris_analysis.h"

namespace zmap {

struct Boundaries {
  double cluster_z = 3.0;
  long long permutations = 0;
  std::vector<zna_boundary_object> objects;  // the largest first: objects[k].id is k + 1
  std::vector<std::int32_t> object_of_cell;  // per grid cell: its object's id, 0 outside
  long long singletons = 0;
  double largest_mass = 0.0;
  double largest_mass_p = 1.0;
  // Per object: the length of the longest crest line inside it (0 if none),
  // which the outputs measure on the ridges (output/boundary_table.hpp).
  std::vector<double> ridge_length;
  // Per object: the names of its leading loci or traits (top_variables),
  // empty beyond them.
  std::vector<std::array<std::string, 5>> leading_names;

  // Object k's r-th leading variable's name; empty beyond them, or when none
  // were named.
  const std::string& leading_name(std::size_t k, std::size_t r) const {
    static const std::string none;
    return k < leading_names.size() ? leading_names[k][r] : none;
  }
};

// Room for the objects of any map of the grid: no two objects touch, so at
// most one in each 2 x 2 block of cells.
long long most_objects(const Grid& grid);

// The Boundaries of what the library wrote into `b` and `objects` (b.count of them).
Boundaries boundaries_of(const zna_boundaries& b, std::vector<zna_boundary_object> objects,
                         std::vector<std::int32_t> object_of_cell);

// The objects of `tested` (with p, p_fwer, q and z, raw magnitudes) against
// the largest masses of all m permutations, for a test run in parts.
Boundaries find_boundaries(const Grid& grid, const Surface& tested,
                           const std::vector<double>& largest_masses, double cluster_z,
                           double alpha);

// Names each object's leading loci or traits from its top_variables.
void name_leading_variables(const Samples& s, Boundaries& b);

// Fills the objects' top_variables and top_shares from the samples, for
// objects formed from a test in parts (the test's own objects have them),
// and names them.
void find_leading_variables(const AnalysisInputs& in, const Analysis& a, Boundaries& b);

}  // namespace zmap
