// The permutation test's results, written back to the caller.
#include "analysis/api/permutation_outputs.hpp"

#include <algorithm>
#include <cstring>

#include "analysis/api/boundary.hpp"

namespace zonaris::analysis::api {

long long maxima_asked(const zna_permutation_outputs& out, long long m) {
  if (out.null_maxima == nullptr) return 0;
  require(out.null_maxima_count >= 0 && out.null_maxima_count <= m, "null_maxima_count",
          "must lie in 0..permutations");
  return out.null_maxima_count == 0 ? m : out.null_maxima_count;
}

void write_outcome(const permutation::Outcome& outcome, const std::vector<long long>& cells,
                   const char* generator, zna_permutation_outputs& out,
                   zna_permutation_outputs* caller) {
  for (std::size_t e = 0; e < cells.size(); ++e) {
    const long long c = cells[e];
    out.p[c] = outcome.p[e];
    out.p_fwer[c] = outcome.p_fwer[e];
    out.q[c] = outcome.q[e];
    if (out.studentised != nullptr) out.studentised[c] = outcome.studentised[e];
  }
  out.observed_maximum = outcome.observed_maximum;
  out.global_p = outcome.global_p;
  out.tested_cells = static_cast<long long>(cells.size());
  out.generator = generator;
  // Only the fields that fit in the caller's struct are written back.
  const std::size_t caller_size = caller->size;
  out.size = caller_size;
  std::memcpy(caller, &out, std::min(caller_size, sizeof out));
}

}  // namespace zonaris::analysis::api
