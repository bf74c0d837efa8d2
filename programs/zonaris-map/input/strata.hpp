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

// The same for individuals kept apart from the table (a genotype file's,
// with a coordinates table): one code per ID of `ids`, from the row of
// `table` whose `id_column` holds it.
std::vector<int> read_strata_of(const CsvTable& table, const std::string& id_column,
                                const std::string& column, const std::vector<std::string>& ids);

}  // namespace zmap
