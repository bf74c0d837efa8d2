// The permutation strata: labels numbered in text order.
#include <algorithm>
#include <map>

#include "analysis/tables/tables.hpp"

namespace zonaris::analysis::tables {

std::vector<int> code_strata(const TextTable& labels) {
  // The keys are views into the table's own text, not copies.
  std::map<std::string_view, int> codes;
  for (std::size_t k = 0; k < labels.n_rows; ++k) {
    const std::string_view label = labels.cell(k, 0);
    if (is_missing_token(label))
      refuse_cell(k, 0, "the stratum is missing; every individual needs one");
    // The 0 is a placeholder: codes can be given only once all labels are known.
    codes.emplace(label, 0);
  }
  int next = 0;
  // The map iterates in sorted order, so the labels b, a, b become 1, 0, 1.
  for (auto& entry : codes) entry.second = next++;
  std::vector<int> strata(labels.n_rows);
  std::vector<int> members(codes.size(), 0);
  for (std::size_t k = 0; k < labels.n_rows; ++k) {
    strata[k] = codes[labels.cell(k, 0)];
    ++members[static_cast<std::size_t>(strata[k])];
  }
  // all_of holds for an empty range, so a table without rows is refused here too.
  if (std::all_of(members.begin(), members.end(), [](int n) { return n == 1; })) {
    refuse_column(0, "gives every individual a stratum of its own, so no permutation could move "
                     "anyone");
  }
  return strata;
}

}  // namespace zonaris::analysis::tables
