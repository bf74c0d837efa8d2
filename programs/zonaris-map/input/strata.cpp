#include "input/strata.hpp"

#include <algorithm>
#include <map>

#include "errors.hpp"
#include "input/samples.hpp"

namespace zmap {

std::vector<int> read_strata(const CsvTable& table, const std::string& column) {
  const std::size_t c = table.require_column(column, "the permutation strata (--strata)");
  std::map<std::string, int> codes;
  for (const CsvRow& row : table.rows) {
    const std::string& label = row.fields[c];
    if (is_missing_token(label)) {
      input_error(table.where(row, c) + ": the stratum is missing; every individual needs one");
    }
    codes.emplace(label, 0);
  }
  int next = 0;
  for (auto& entry : codes) entry.second = next++;
  std::vector<int> strata;
  std::vector<int> members(codes.size(), 0);
  for (const CsvRow& row : table.rows) {
    strata.push_back(codes[row.fields[c]]);
    ++members[static_cast<std::size_t>(strata.back())];
  }
  if (std::all_of(members.begin(), members.end(), [](int n) { return n == 1; })) {
    input_error(table.path + ": column '" + column + "' gives every individual a stratum of its " +
                "own, so no permutation could move anyone");
  }
  return strata;
}

}  // namespace zmap
