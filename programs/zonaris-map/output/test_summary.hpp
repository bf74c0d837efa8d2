// The lines a run prints about its permutation test after the list of files:
// the global p (a bound at its floor), the significant cells with their
// Monte Carlo error, and the cells that another seed may put on the other
// side of alpha.
#pragma once

#include <string>

#include "output/run_manifest.hpp"

namespace zmap {

std::string test_summary(const PermutationRecord& test);

}  // namespace zmap
