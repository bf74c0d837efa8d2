/*
 * Turns a table column of labels into one integer stratum code per individual. Both entry points
 * resolve the column, gather row pointers in the order the individuals are wanted and pass them to
 * number_strata, which refuses missing labels and numbers the distinct ones.
 */
#include "input/strata.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "errors.hpp"
#include "input/samples.hpp"

namespace zmap {

namespace {

// Numbers the labels of the chosen rows, one per individual, in text order.
std::vector<int> number_strata(const CsvTable& table, std::size_t c,
                               const std::vector<const CsvRow*>& rows) {
  std::map<std::string, int> codes;
  for (const CsvRow* row : rows) {
    const std::string label(row->fields[c]);
    if (is_missing_token(label)) {
      input_error(table.where(*row, c) + ": the stratum is missing; every individual needs one");
    }
    // The 0 is a placeholder: codes can be given only once all labels are known and sorted.
    codes.emplace(label, 0);
  }
  int next = 0;
  // The map runs in key order, so rows south, north, south give north 0 and south 1, and the
  // result 1, 0, 1.
  for (auto& entry : codes) entry.second = next++;
  std::vector<int> strata;
  std::vector<int> members(codes.size(), 0);
  for (const CsvRow* row : rows) {
    strata.push_back(codes[std::string(row->fields[c])]);
    ++members[static_cast<std::size_t>(strata.back())];
  }
  // One stratum of two members is enough to pass. With no rows all_of is true as well, so an empty
  // selection is refused here.
  if (std::all_of(members.begin(), members.end(), [](int n) { return n == 1; })) {
    input_error(table.path + ": column '" + table.header[c] + "' gives every individual a " +
                "stratum of its own, so no permutation could move anyone");
  }
  return strata;
}

}  // namespace

std::vector<int> read_strata(const CsvTable& table, const std::string& column) {
  const std::size_t c = table.require_column(column, "the permutation strata (--strata)");
  std::vector<const CsvRow*> rows;
  for (const CsvRow& row : table.rows) rows.push_back(&row);
  return number_strata(table, c, rows);
}

std::vector<int> read_strata_of(const CsvTable& table, const std::string& id_column,
                                const std::string& column, const std::vector<std::string>& ids) {
  const std::size_t c = table.require_column(column, "the permutation strata (--strata)");
  const std::size_t id = table.require_column(id_column, "the individuals' IDs");
  std::unordered_map<std::string, const CsvRow*> row_of;
  // If an ID occurs twice, emplace keeps its first row.
  for (const CsvRow& row : table.rows) row_of.emplace(row.fields[id], &row);
  std::vector<const CsvRow*> rows;
  // Rows follow `ids`, not the table; labels on rows nobody asks for get no code.
  for (const std::string& name : ids) {
    const auto it = row_of.find(name);
    if (it == row_of.end()) {
      input_error(table.path + ": no row for individual '" + name + "', so it has no stratum");
    }
    rows.push_back(it->second);
  }
  return number_strata(table, c, rows);
}

}  // namespace zmap
