// Sample tables for the analysis tests: the seeded support fixtures and the
// bundled examples, read from CSV and coded by the library's table rules.
#ifndef ZONARIS_TESTS_ANALYSIS_TABLES_HPP
#define ZONARIS_TESTS_ANALYSIS_TABLES_HPP

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zonaris_analysis.h"

namespace zonaris::test {

struct Table {
  int n_ind = 0;
  int n_col = 0;
  std::vector<double> coords;  // all x, then all y
  std::vector<double> data;    // column-major; NaN missing
  std::vector<int> n_alleles;  // codominant: one count per column pair
  double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
};

// Reads a CSV whose columns `x` and `y` are the coordinates and whose
// columns after `first_data` hold the data, by the library's table rules:
// "NA" and empty fields are NaN; with `codominant`, each pair of columns is
// one locus coded by zna_code_genotypes (a missing label becomes 0).
inline Table read_table(const std::string& path, bool codominant, int first_data = 2) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  const auto split = [](const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    return fields;
  };
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = split(line);
  const std::size_t width = header.size();
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    rows.push_back(split(line));
    rows.back().resize(width);  // a trailing empty field is missing
  }
  const std::size_t n = rows.size();
  // The text of columns [begin, end) as the library takes it, column-major.
  const auto cells = [&](std::size_t begin, std::size_t end, std::vector<zna_text>& texts,
                         std::vector<const char*>& names, zna_text_table& table) {
    for (std::size_t c = begin; c < end; ++c) {
      names.push_back(header[c].c_str());
      for (const auto& row : rows) texts.push_back({row[c].data(), row[c].size()});
    }
    zna_text_table_defaults(&table);
    table.n_rows = static_cast<int>(n);
    table.n_columns = static_cast<int>(end - begin);
    table.cells = texts.data();
    table.names = names.data();
  };
  const auto require = [&](int status, const zna_error& error) {
    if (status != ZNA_OK) throw std::runtime_error(path + ": " + error.message);
  };
  Table t;
  t.n_ind = static_cast<int>(n);
  t.n_col = static_cast<int>(width) - first_data;
  const auto x_at = static_cast<std::size_t>(first_data - 2);
  zna_error error;
  {
    std::vector<zna_text> texts;
    std::vector<const char*> names;
    zna_text_table table;
    cells(x_at, x_at + 2, texts, names, table);
    t.coords.resize(2 * n);
    require(zna_read_coordinates(&table, t.coords.data(), &error), error);
  }
  std::vector<zna_text> texts;
  std::vector<const char*> names;
  zna_text_table table;
  cells(static_cast<std::size_t>(first_data), width, texts, names, table);
  t.data.resize(n * static_cast<std::size_t>(t.n_col));
  zna_table_options options;
  zna_table_options_defaults(&options);
  if (codominant) {
    options.kind = ZNA_CODOMINANT;
    options.layout = ZNA_LAYOUT_SPLIT;
    t.n_alleles.resize(static_cast<std::size_t>(t.n_col / 2));
    require(
        zna_code_genotypes(&table, &options, t.data.data(), t.n_alleles.data(), nullptr, &error),
        error);
  } else {
    require(zna_read_values(&table, &options, t.data.data(), nullptr, &error), error);
  }
  const auto [xl, xh] =
      std::minmax_element(t.coords.begin(), t.coords.begin() + static_cast<long>(n));
  const auto [yl, yh] =
      std::minmax_element(t.coords.begin() + static_cast<long>(n), t.coords.end());
  t.x_lo = *xl;
  t.x_hi = *xh;
  t.y_lo = *yl;
  t.y_hi = *yh;
  return t;
}

}  // namespace zonaris::test

#endif
