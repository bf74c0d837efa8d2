// A cell's slope operator refitted plainly in long double from its
// definition: the Gaussian weights (the core's calc_W), the rows of
// (X'WX)^-1 X'W for the two slopes by the adjugate. The oracles of the noise
// scale and of the concordance null start from it.
#ifndef ZONARIS_TESTS_SUPPORT_BRUTE_SLOPES_HPP
#define ZONARIS_TESTS_SUPPORT_BRUTE_SLOPES_HPP

#include <vector>

namespace zonaris::test {

struct SlopeRow {
  long double x = 0, y = 0;  // individual k's weight in the x and y slopes
};

// coords: all x, then all y, of n individuals; the cell at (gx, gy).
std::vector<SlopeRow> brute_slope_rows(const double* coords, int n, double gx, double gy,
                                       double bandwidth);

}  // namespace zonaris::test

#endif
