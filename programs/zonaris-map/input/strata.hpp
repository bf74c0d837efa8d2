// The permutation strata of the individuals (--strata COLUMN): a column of
// the sample table, such as sampling region or year, read as labels.
// Individuals are exchanged only within their stratum.
#pragma once

#include <string>
#include <vector>

#include "input/csv_table.hpp"

namespace zmap {

// One code per row of `table`, numbering the distinct labels in text order.
// An empty or NA label, and strata that leave nobody anyone to be exchanged
// with, are input errors naming the column.
std::vector<int> read_strata(const CsvTable& table, const std::string& column);

}  // namespace zmap
