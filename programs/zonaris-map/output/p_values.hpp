// How a permutation p-value is said to people. With m permutations no p can
// fall below 1/(m+1): a p at that floor says only that the sample beat
// every permutation, so it is given as "≤ floor", never as an estimate.
#pragma once

#include <string>
#include <vector>

namespace zmap {

// Whether `p` is the smallest p-value m permutations can give, 1/(m+1).
bool at_permutation_floor(double p, long long m);

// "≤ 0.005" at the floor, else "= 0.023" (rounded for people).
std::string global_p_relation(double p, long long m);

// The cells whose p-value (q, p_fwer) is below alpha, as the maps outline
// them; NaN (untested) never counts.
long long cells_below(const std::vector<double>& p, double alpha);

}  // namespace zmap
