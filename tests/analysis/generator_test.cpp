// The permutation generator against its golden table: permutations written
// by an independent transcription of the generator's definition
// (tests/fixtures/permutations/make_golden.py), so that any change to the
// key derivation, the draws, the uniform integers or the shuffle shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/permutation/generator.hpp"

namespace zonaris::analysis::permutation {

namespace {

const char* const kTable = ZONARIS_PERMUTATION_TABLE;

const char* const kHowToRegenerate =
    "\nThe table is written from the generator's definition in include/zonaris_analysis.h by\n"
    "  python3 tests/fixtures/permutations/make_golden.py > "
    "tests/fixtures/permutations/golden.tsv\n"
    "which never calls the library. If the library changed by mistake, fix it. If the\n"
    "definition changed on purpose, change the script and regenerate the table, and give the\n"
    "generator a new name (kGeneratorName and NAME in the script): the same seed now gives\n"
    "other permutations, and so other p-values, than it did under the old name.";

struct Row {
  int line = 0;
  std::uint64_t seed = 0;
  std::uint64_t k = 0;
  int n = 0;
  std::vector<int> strata;  // empty: no strata
  std::vector<int> source;
};

std::vector<int> numbers(const std::string& field) {
  std::vector<int> v;
  if (field == "-") return v;
  std::istringstream in(field);
  std::string item;
  while (std::getline(in, item, ',')) v.push_back(std::stoi(item));
  return v;
}

// The table's rows, and the generator its header names.
std::vector<Row> read_table(std::string& generator) {
  std::ifstream in(kTable);
  std::vector<Row> rows;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const std::string named = "# generator: ";
    if (text.compare(0, named.size(), named) == 0) generator = text.substr(named.size());
    if (text.empty() || text[0] == '#' || text.compare(0, 5, "seed\t") == 0) continue;
    std::istringstream fields(text);
    std::string seed, k, n, strata, source;
    std::getline(fields, seed, '\t');
    std::getline(fields, k, '\t');
    std::getline(fields, n, '\t');
    std::getline(fields, strata, '\t');
    std::getline(fields, source, '\t');
    rows.push_back(
        {line, std::stoull(seed), std::stoull(k), std::stoi(n), numbers(strata), numbers(source)});
  }
  return rows;
}

std::string joined(const std::vector<int>& v) {
  std::string s;
  for (std::size_t e = 0; e < v.size(); ++e) s += (e ? "," : "") + std::to_string(v[e]);
  return s;
}

TEST(Generator, GivesTheGoldenTablesPermutations) {
  std::string generator;
  const std::vector<Row> rows = read_table(generator);
  ASSERT_FALSE(rows.empty()) << "no rows in " << kTable << kHowToRegenerate;
  EXPECT_EQ(generator, kGeneratorName)
      << kTable << " holds the permutations of another generator" << kHowToRegenerate;

  int wrong = 0;
  std::ostringstream first;
  for (const Row& r : rows) {
    const Shuffler shuffler = r.strata.empty() ? Shuffler(r.n) : Shuffler(r.n, r.strata.data());
    std::vector<int> source(static_cast<std::size_t>(r.n), -1);
    shuffler.permutation(r.seed, r.k, source.data());
    if (source == r.source) continue;
    if (wrong++ < 3) {
      first << "\n"
            << kTable << ":" << r.line << ": seed " << r.seed << ", k " << r.k << ", n " << r.n
            << ", strata " << (r.strata.empty() ? "none" : joined(r.strata))
            << "\n  table:   " << joined(r.source) << "\n  library: " << joined(source);
    }
  }
  EXPECT_EQ(wrong, 0) << wrong << " of " << rows.size() << " permutations differ from the table"
                      << first.str() << kHowToRegenerate;
}

}  // namespace

}  // namespace zonaris::analysis::permutation
