// What the permutation test and the combination of its parts both write
// back: one copy, so the two cannot lay out their results differently.
#ifndef ZONARIS_SRC_ANALYSIS_API_PERMUTATION_OUTPUTS_HPP
#define ZONARIS_SRC_ANALYSIS_API_PERMUTATION_OUTPUTS_HPP

#include <vector>

#include "analysis/permutation/engine.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::api {

// How many permutations' maxima the caller asked for in `null_maxima`: none
// without the array, all m when null_maxima_count is 0. Refuses a count
// outside 0..m.
long long maxima_asked(const zna_permutation_outputs& out, long long m);

// Writes each tested cell's p, p_fwer, q (and studentised statistic, if
// asked for) at its grid index cells[e] and the family's scalars into `out`,
// and the name of the null's generator, then the fields of `out` that fit in
// the caller's struct into `caller`. The outcome's `observed` is not read;
// cells not tested keep what `out`'s arrays hold.
void write_outcome(const permutation::Outcome& outcome, const std::vector<long long>& cells,
                   const char* generator, zna_permutation_outputs& out,
                   zna_permutation_outputs* caller);

}  // namespace zonaris::analysis::api

#endif
