/*
 * Works on the common prefix of two column names, to name the locus they share and to judge
 * whether only an allele suffix tells them apart.
 */
#include "analysis/tables/genotype_names.hpp"

namespace zonaris::analysis::tables {

namespace {

bool is_name_separator(char c) { return c == '_' || c == '.' || c == '-' || c == ' '; }

}  // namespace

std::string pair_name(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  while (n > 0 && is_name_separator(a[n - 1])) --n;
  return n == 0 ? a : a.substr(0, n);
}

bool allele_pair_names(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  // Also holds when a is itself a prefix of b, so L1 and L1b do not pair.
  if (pair_name(a, b) == a) return false;  // no common locus name
  const std::string sa = a.substr(n);
  const std::string sb = b.substr(n);
  if ((sa == "a" && sb == "b") || (sa == "A" && sb == "B")) return true;
  return sa == "1" && sb == "2" && n > 0 && is_name_separator(a[n - 1]);
}

}  // namespace zonaris::analysis::tables
