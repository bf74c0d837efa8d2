/*
 * Compares p-values with alpha and with the permutation floor, 0.005 for m = 199.
 */
#include "output/p_values.hpp"

#include "numbers.hpp"

namespace zmap {

bool at_permutation_floor(double p, long long m) {
  // With m at 0 there is no floor, and global_p_relation writes "=".
  return m > 0 && p <= 1.0 / (static_cast<double>(m) + 1.0);
}

long long cells_below(const std::vector<double>& p, double alpha) {
  long long n = 0;
  for (const double v : p) n += v < alpha;
  return n;
}

std::string global_p_relation(double p, long long m) {
  return (at_permutation_floor(p, m) ? "\u2264 " : "= ") + rounded(p);
}

}  // namespace zmap
