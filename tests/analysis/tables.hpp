// Sample tables for the analysis tests: the seeded support fixtures and the
// bundled examples, read from CSV as the library's arrays.
#ifndef ZONARIS_TESTS_ANALYSIS_TABLES_HPP
#define ZONARIS_TESTS_ANALYSIS_TABLES_HPP

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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
// columns after `first_data` hold the data. "NA" and empty fields are NaN.
// With `codominant`, each pair of columns is one locus whose labels become
// the consecutive codes the core expects (locus by locus, labels in numeric
// order, the first locus starting at 1); a missing label becomes 0.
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
  const std::size_t width = split(line).size();
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    rows.push_back(split(line));
    rows.back().resize(width);  // a trailing empty field is missing
  }
  Table t;
  t.n_ind = static_cast<int>(rows.size());
  t.n_col = static_cast<int>(width) - first_data;
  const std::size_t n = rows.size();
  const std::size_t cols = static_cast<std::size_t>(t.n_col);
  const int x_at = first_data - 2;
  const auto value = [](const std::string& f) {
    return f.empty() || f == "NA" ? std::nan("") : std::strtod(f.c_str(), nullptr);
  };
  t.coords.resize(2 * n);
  for (std::size_t k = 0; k < n; ++k) {
    t.coords[k] = value(rows[k][static_cast<std::size_t>(x_at)]);
    t.coords[k + n] = value(rows[k][static_cast<std::size_t>(x_at + 1)]);
  }
  t.data.resize(n * cols);
  for (std::size_t c = 0; c < cols; ++c) {
    for (std::size_t k = 0; k < n; ++k) {
      t.data[k + n * c] = value(rows[k][c + static_cast<std::size_t>(first_data)]);
    }
  }
  if (codominant) {
    double first = 1;
    for (std::size_t l = 0; 2 * l < cols; ++l) {
      std::map<double, double> code;
      for (std::size_t e = 0; e < 2 * n; ++e) {
        const double v = t.data[n * 2 * l + e];
        if (!std::isnan(v)) code[v] = 0;
      }
      double next = first;
      for (auto& entry : code) entry.second = next++;
      for (std::size_t e = 0; e < 2 * n; ++e) {
        double& v = t.data[n * 2 * l + e];
        v = std::isnan(v) ? 0.0 : code[v];
      }
      t.n_alleles.push_back(static_cast<int>(code.size()));
      first = next;
    }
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
