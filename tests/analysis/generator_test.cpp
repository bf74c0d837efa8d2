// The permutation generator against its golden table: permutations written
// by an independent transcription of the generator's definition
// (tests/fixtures/permutations/make_golden.py), so that any change to the
// key derivation, the draws, the uniform integers or the shuffle shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/permutation/generator.hpp"
#include "analysis/permutation/torus.hpp"

namespace zonaris::analysis::permutation {

namespace {

// The path comes from a macro that must be defined when this file is compiled. It is printed with
// a row's line number, so a failure points at the row itself.
const char* const kTable = ZONARIS_PERMUTATION_TABLE;

// Streamed after the text of a failure, so it opens with a line break of its own.
const char* const kHowToRegenerate =
    "\nThe table is written from the generator's definition in include/zonaris_analysis.h by\n"
    "  python3 tests/fixtures/permutations/make_golden.py > "
    "tests/fixtures/permutations/golden.tsv\n"
    "which never calls the library. If the library changed by mistake, fix it. If the\n"
    "definition changed on purpose, change the script and regenerate the table, and give the\n"
    "generator a new name (kGeneratorName and NAME in the script): the same seed now gives\n"
    "other permutations, and so other p-values, than it did under the old name.";

struct Row {
  // Counted from 1 over the whole file, comment lines included, and used only in messages.
  int line = 0;
  std::uint64_t seed = 0;
  std::uint64_t k = 0;
  int n = 0;
  std::vector<int> strata;  // empty: no strata
  std::vector<int> source;
};

// Reads "3,1,2" as {3, 1, 2}. A lone "-" stands for an empty list; an item that is no number makes
// std::stoi throw.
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
  // A file that cannot be opened gives no lines, so the result is empty and the caller's check for
  // rows reports it.
  std::ifstream in(kTable);
  std::vector<Row> rows;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const std::string named = "# generator: ";
    // This line also starts with '#', so the name has to be taken before the next test skips the
    // line. A line shorter than the prefix just compares unequal.
    if (text.compare(0, named.size(), named) == 0) generator = text.substr(named.size());
    if (text.empty() || text[0] == '#' || text.compare(0, 5, "seed\t") == 0) continue;
    std::istringstream fields(text);
    std::string seed, k, n, strata, source;
    // The columns are read in order; a missing one leaves its string empty, and for a numeric
    // column the conversion below then throws.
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
  // Without rows the loop below would compare nothing and the test would pass.
  ASSERT_FALSE(rows.empty()) << "no rows in " << kTable << kHowToRegenerate;
  EXPECT_EQ(generator, kGeneratorName)
      << kTable << " holds the permutations of another generator" << kHowToRegenerate;

  int wrong = 0;
  std::ostringstream first;
  for (const Row& r : rows) {
    const Shuffler shuffler = r.strata.empty() ? Shuffler(r.n) : Shuffler(r.n, r.strata.data());
    // The table holds no -1, so an entry that the shuffler left unwritten would show as a
    // difference.
    std::vector<int> source(static_cast<std::size_t>(r.n), -1);
    shuffler.permutation(r.seed, r.k, source.data());
    if (source == r.source) continue;
    // Every mismatch is counted, but only the first three are written out.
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

// The concordance null's displacements against theirs, written by
// tests/fixtures/permutations/make_torus.py from the definition alone: the
// shift, the flips and, for the first cells of the grid, the tested cell
// each takes its value from.
TEST(Generator, GivesTheGoldenTablesDisplacements) {
  const char* const table = ZONARIS_TORUS_TABLE;
  std::ifstream in(table);
  std::string text, generator;
  int line = 0, rows = 0, wrong = 0;
  std::ostringstream first;
  while (std::getline(in, text)) {
    ++line;
    const std::string named = "# generator: ";
    if (text.compare(0, named.size(), named) == 0) generator = text.substr(named.size());
    if (text.empty() || text[0] == '#' || text.compare(0, 5, "seed\t") == 0) continue;
    std::istringstream fields(text);
    // The columns are seed, k, block, n_x, n_y, the tested cells, dx, dy, the flips in x and y,
    // and the expected sources.
    std::vector<std::string> f(11);
    for (std::string& field : f) std::getline(fields, field, '\t');
    const std::uint64_t seed = std::stoull(f[0]), k = std::stoull(f[1]), block = std::stoull(f[2]);
    const auto n_x = static_cast<std::uint32_t>(std::stoul(f[3]));
    const auto n_y = static_cast<std::uint32_t>(std::stoul(f[4]));
    // The tested cells, listed or as a:b:s for every s-th from a below b.
    std::vector<int> tested;
    // "0:10:3" becomes "0,10,3", so numbers() can read it, and gives cells 0, 3, 6 and 9. The step
    // must be above 0 for the loop to end.
    if (f[5].find(':') != std::string::npos) {
      std::replace(f[5].begin(), f[5].end(), ':', ',');
      const std::vector<int> range = numbers(f[5]);
      for (int c = range[0]; c < range[1]; c += range[2]) tested.push_back(c);
    } else {
      tested = numbers(f[5]);
    }
    // The inverse of `tested`: for each grid cell its place in that list, or -1 if it is not
    // tested. With cells 2 and 5 tested, index[5] is 1.
    std::vector<int> index(static_cast<std::size_t>(n_x) * n_y, -1);
    for (std::size_t e = 0; e < tested.size(); ++e)
      index[static_cast<std::size_t>(tested[e])] = static_cast<int>(e);
    // The length of this list decides how many cells, from cell 0 on, are checked in the row.
    const std::vector<int> expected = numbers(f[10]);
    const Displacement moved(seed, k, block, n_x, n_y);
    std::vector<int> sources;
    for (std::size_t c = 0; c < expected.size(); ++c) {
      // Cells run along x first: with n_x = 9, cell 11 is i = 2, j = 1.
      const auto i = static_cast<std::uint32_t>(c % n_x), j = static_cast<std::uint32_t>(c / n_x);
      // source() names a grid cell, which may not be tested. fallback() instead gives a place in
      // the list of tested cells, so its result goes through `tested` and not through `index`.
      const int at = index[moved.source(i, j)];
      sources.push_back(
          at >= 0 ? tested[static_cast<std::size_t>(at)]
                  : tested[moved.fallback(i, j, static_cast<std::uint32_t>(tested.size()))]);
    }
    ++rows;
    // Flips are written as 1 or 0. The shift and flips are compared as well as the sources, since
    // a row lists sources for only some cells.
    const bool same = moved.dx() == std::stoul(f[6]) && moved.dy() == std::stoul(f[7]) &&
                      moved.flip_x() == (f[8] == "1") && moved.flip_y() == (f[9] == "1") &&
                      sources == expected;
    if (!same && wrong++ < 3) {
      first << "\n"
            << table << ":" << line << ": dx " << moved.dx() << ", dy " << moved.dy() << ", flips "
            << moved.flip_x() << moved.flip_y() << ", sources " << joined(sources);
    }
  }
  // Also catches a table that could not be opened, for which the loop never ran.
  ASSERT_GT(rows, 0) << "no rows in " << table;
  EXPECT_EQ(generator, kTorusGeneratorName) << table << " holds another generator's draws";
  EXPECT_EQ(wrong, 0)
      << wrong << " of " << rows << " rows differ from the table" << first.str()
      << "\nThe table is written by python3 tests/fixtures/permutations/make_torus.py;"
         " a change to the definition needs a new generator name.";
}

}  // namespace

}  // namespace zonaris::analysis::permutation
