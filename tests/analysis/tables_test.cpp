// The table rules through the C API: the shared case file (also read by the
// Python and R tests), the number rule at its edges, quoted fields, centring
// and standardising against a plain recomputation, strata, and threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zonaris_analysis.h"

namespace {

// Empty parts are kept: "a,,b" gives three parts, "a," ends with an empty one, and an empty text
// gives one empty part, so a missing field in the case file stays a cell. For the last part `end`
// is npos; substr clips the oversized length, and the return comes before `end + 1` could wrap
// round to 0.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

// A table of text cells, column-major, as a host hands it in.
struct Cells {
  // `names` and `rows` own the text. `cells` and `name_pointers` point into them, and `table`
  // points into those two, so the object must outlive each call that reads its table. A move keeps
  // the vectors' buffers and so the pointers; a copy's pointers would still lead to the source
  // object.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::vector<zna_text> cells;
  std::vector<const char*> name_pointers;
  zna_text_table table;

  Cells(std::vector<std::string> names_, std::vector<std::vector<std::string>> rows_)
      : names(std::move(names_)), rows(std::move(rows_)) {
    // Works on the members because the parameters have been moved from. Cell (r, c) lands at index
    // r + n_rows * c: with 3 rows, row 1 of column 1 is cells[4]. Each row needs at least as many
    // fields as there are names, since row[c] is not checked.
    for (std::size_t c = 0; c < names.size(); ++c) {
      name_pointers.push_back(names[c].c_str());
      for (const auto& row : rows) cells.push_back({row[c].data(), row[c].size()});
    }
    zna_text_table_defaults(&table);
    table.n_rows = static_cast<int>(rows.size());
    table.n_columns = static_cast<int>(names.size());
    table.cells = cells.data();
    table.names = name_pointers.data();
  }
};

// One line of the case file, with its cells still as text. `expected` holds either the values,
// with rows parted by "|" and fields by ",", or "refused" followed by the argument, row and
// column.
struct Case {
  std::string name, kind, layout;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::string expected;
};

// A line has exactly six tab-separated fields: name, kind, layout, header, rows and expected
// outcome. Blank lines and those starting with "#" are skipped, and any other count throws. A file
// that cannot be opened gives an empty list instead of an error, which is why the first case test
// asserts that some case was read.
std::vector<Case> read_cases() {
  std::ifstream in(ZONARIS_TABLE_CASES);
  std::vector<Case> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = split(line, '\t');
    if (f.size() != 6) throw std::runtime_error("malformed case: " + line);
    Case c{f[0], f[1], f[2], split(f[3], ','), {}, f[5]};
    // "1,2|3,4" becomes the rows {1, 2} and {3, 4}. An empty field still gives one row with one
    // empty cell, so no case has zero rows.
    for (const auto& row : split(f[4], '|')) c.rows.push_back(split(row, ','));
    cases.push_back(std::move(c));
  }
  return cases;
}

// Any word but the two named maps to ZNA_QUANTITATIVE. Only the codominant kind goes to the
// genotype functions; the other two share zna_read_values.
int kind_of(const std::string& kind) {
  return kind == "dominant"     ? ZNA_DOMINANT
         : kind == "codominant" ? ZNA_CODOMINANT
                                : ZNA_QUANTITATIVE;
}

int layout_of(const std::string& layout) {
  return layout == "split"    ? ZNA_LAYOUT_SPLIT
         : layout == "joined" ? ZNA_LAYOUT_JOINED
                              : ZNA_LAYOUT_AUTO;
}

// The case's result as the case file writes it: values, or the refusal.
std::string outcome(const Case& c, const zna_error& error, int status,
                    const std::vector<double>& values, std::size_t columns) {
  // A refusal is compared by argument, row and column. The message is left out, so its wording can
  // change without touching the case file.
  if (status != ZNA_OK) {
    return "refused " + std::string(error.argument) + " " + std::to_string(error.row) + " " +
           std::to_string(error.column);
  }
  std::string text;
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    if (r) text += "|";
    for (std::size_t k = 0; k < columns; ++k) {
      // `values` is column-major while the text runs row by row: with 3 rows, row 2 of column 1 is
      // values[5].
      const double v = values[r + c.rows.size() * k];
      std::ostringstream s;
      // The stream's default of six significant digits applies here and in normalised(), so the
      // two texts agree whenever the numbers do to that precision. NaN is spelled out because its
      // streamed form varies between C libraries.
      s << v;
      text += (k ? "," : "") + (std::isnan(v) ? std::string("NaN") : s.str());
    }
  }
  return text;
}

// The expected values parsed by strtod, the C library's own reader, and
// printed back the same way, so that "1e-300" and "-3e2" compare as numbers.
std::string normalised(const Case& c) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // refusal is already in the form outcome() writes.
  if (c.expected.rfind("refused", 0) == 0) return c.expected;
  std::string text;
  const auto rows = split(c.expected, '|');
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) text += "|";
    const auto cells = split(rows[r], ',');
    for (std::size_t k = 0; k < cells.size(); ++k) {
      std::ostringstream s;
      s << std::strtod(cells[k].c_str(), nullptr);
      text += (k ? "," : "") + (cells[k] == "NaN" ? std::string("NaN") : s.str());
    }
  }
  return text;
}

TEST(TableCases, EveryHostReadsTheSharedCasesAlike) {
  const auto cases = read_cases();
  ASSERT_FALSE(cases.empty()) << "no case read from " << ZONARIS_TABLE_CASES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cells cells(c.header, c.rows);
    zna_table_options options;
    zna_table_options_defaults(&options);
    options.kind = kind_of(c.kind);
    options.layout = layout_of(c.layout);
    zna_error error;
    std::vector<double> values;
    std::size_t columns = c.header.size();
    int status = ZNA_OK;
    if (options.kind == ZNA_CODOMINANT) {
      int n_loci = 0;
      // The number of loci must be known before the buffers are sized, as it depends on the
      // layout: four columns are two loci when split but four when joined. Either way a locus
      // fills two output columns. A refusal here skips the coding and is itself the outcome
      // compared.
      status = zna_genotype_layout(&cells.table, &options, &n_loci, nullptr, &error);
      if (status == ZNA_OK) {
        columns = 2 * static_cast<std::size_t>(n_loci);
        // The fill makes a cell the library leaves unwritten show up as -7 in the compared text.
        values.assign(c.rows.size() * columns, -7.0);
        std::vector<int> n_alleles(static_cast<std::size_t>(n_loci));
        status = zna_code_genotypes(&cells.table, &options, values.data(), n_alleles.data(),
                                    nullptr, &error);
      }
    } else {
      values.assign(c.rows.size() * columns, -7.0);
      status = zna_read_values(&cells.table, &options, values.data(), nullptr, &error);
    }
    EXPECT_EQ(outcome(c, error, status, values, columns), normalised(c));
    if (status != ZNA_OK) {
      EXPECT_EQ(status, ZNA_ERR_DATA);
      EXPECT_NE(std::string(error.message), "");
    }
  }
}

// The shared genotype cases fed to the genotype coder a row at a time: the
// case file's codes (the numbers run on from locus to locus) or its refusal,
// with the row and column of the whole table.
TEST(TableCases, TheGenotypeCoderFedARowAtATimeReadsTheSharedCasesAlike) {
  for (const Case& c : read_cases()) {
    if (kind_of(c.kind) != ZNA_CODOMINANT) continue;
    SCOPED_TRACE(c.name);
    zna_table_options options;
    zna_table_options_defaults(&options);
    options.kind = ZNA_CODOMINANT;
    options.layout = layout_of(c.layout);
    // The coder takes `any_joined` when it is created, so all rows are scanned for joined cells
    // first. The one-row tables are kept here to be fed to it afterwards; when the vector grows,
    // moving a Cells leaves its pointers valid.
    std::vector<Cells> rows;
    int any_joined = 0;
    zna_error error;
    for (const auto& row : c.rows) {
      rows.emplace_back(c.header, std::vector<std::vector<std::string>>{row});
      int joined = 0;
      ASSERT_EQ(zna_genotype_cells_joined(&rows.back().table, &joined, &error), ZNA_OK);
      any_joined = any_joined || joined;
    }
    // A table without rows, built only for its array of column name pointers.
    const Cells names(c.header, {});
    zna_genotype_coder* coder = nullptr;
    int status = zna_genotype_coder_new(
        names.name_pointers.data(), static_cast<int>(c.header.size()),
        static_cast<int>(c.rows.size()), &options, any_joined, &coder, &error);
    // Stops at the first refusal, whose status and error go on to outcome(). Each table handed
    // over has a single row, so a refusal can name the right row only if the coder counts rows
    // across calls.
    for (std::size_t r = 0; status == ZNA_OK && r < rows.size(); ++r) {
      status = zna_genotype_coder_add(coder, &rows[r].table, &error);
    }
    int n_loci = 0, layout = -1;
    if (status == ZNA_OK) status = zna_genotype_coder_finish(coder, &n_loci, &layout, &error);
    std::vector<double> values;
    if (status == ZNA_OK) {
      EXPECT_EQ(layout, ZNA_GENOTYPES_BYTES);
      const std::size_t n = c.rows.size();
      std::vector<std::uint8_t> numbers(n * 2 * static_cast<std::size_t>(n_loci));
      std::vector<int> n_alleles(static_cast<std::size_t>(n_loci));
      ASSERT_EQ(zna_genotype_coder_take(coder, numbers.data(), n_alleles.data(), nullptr, &error),
                ZNA_OK);
      // The coder numbers alleles from 1 within each locus, while the case file's codes run on.
      // `first` adds up the allele counts of the loci already passed: with 2 rows and 3 alleles at
      // locus 0, entry 4 opens locus 1 and its number 1 becomes code 4. A 0 is a missing allele
      // and gets no offset.
      int first = 0;
      for (std::size_t e = 0; e < numbers.size(); ++e) {
        if (e % (2 * n) == 0 && e > 0) first += n_alleles[e / (2 * n) - 1];
        values.push_back(numbers[e] == 0 ? 0.0 : first + numbers[e]);
      }
    }
    zna_genotype_coder_free(coder);
    EXPECT_EQ(outcome(c, error, status, values, 2 * static_cast<std::size_t>(n_loci)),
              normalised(c));
  }
}

TEST(TableGenotypes, TheCoderTurnsToWordsAtALocusOf255Alleles) {
  // Locus L0 has 300 alleles, one per row (given from the largest down), L1
  // two; the rows come in groups of 7, on 3 threads.
  const std::size_t n = 300;
  std::vector<std::vector<std::string>> rows;
  for (std::size_t r = 0; r < n; ++r) {
    const std::string a = std::to_string(1000 - r);
    rows.push_back({a + "/" + a, r % 2 ? "A/B" : "B/B"});
  }
  zna_table_options options;
  zna_table_options_defaults(&options);
  options.kind = ZNA_CODOMINANT;
  options.threads = 3;
  const Cells names({"L0", "L1"}, {});
  zna_genotype_coder* coder = nullptr;
  zna_error error;
  ASSERT_EQ(zna_genotype_coder_new(names.name_pointers.data(), 2, static_cast<int>(n), &options, 1,
                                   &coder, &error),
            ZNA_OK);
  // 300 rows make 42 groups of 7 and a last one of 6, which the std::min cuts short. Each group's
  // cells die with its iteration, so the coder cannot lean on their text once the add has
  // returned.
  for (std::size_t first = 0; first < n; first += 7) {
    const std::vector<std::vector<std::string>> group(
        rows.begin() + static_cast<std::ptrdiff_t>(first),
        rows.begin() + static_cast<std::ptrdiff_t>(std::min(n, first + 7)));
    const Cells cells({"L0", "L1"}, group);
    ASSERT_EQ(zna_genotype_coder_add(coder, &cells.table, &error), ZNA_OK) << error.message;
  }
  int n_loci = 0, layout = -1;
  ASSERT_EQ(zna_genotype_coder_finish(coder, &n_loci, &layout, &error), ZNA_OK);
  EXPECT_EQ(n_loci, 2);
  EXPECT_EQ(layout, ZNA_GENOTYPES_WORDS);
  std::vector<std::uint32_t> numbers(4 * n);
  std::vector<int> n_alleles(2);
  zna_genotype_labels* labels = nullptr;
  ASSERT_EQ(zna_genotype_coder_take(coder, numbers.data(), n_alleles.data(), &labels, &error),
            ZNA_OK);
  // The result can be taken only once; a second take is refused as a wrong argument. The labels
  // are a separate object, still read below after the coder has been freed.
  EXPECT_EQ(zna_genotype_coder_take(coder, numbers.data(), n_alleles.data(), nullptr, &error),
            ZNA_ERR_ARGUMENT);
  zna_genotype_coder_free(coder);
  EXPECT_EQ(n_alleles, (std::vector<int>{300, 2}));
  for (std::size_t r = 0; r < n; ++r) {
    // Row r's allele 1000 - r is the (300 - r)th in numeric order.
    EXPECT_EQ(numbers[r], n - r);
    EXPECT_EQ(numbers[n + r], n - r);
    // Columns 2 and 3 are L1's two alleles, numbered afresh from 1: "A/B" gives 1 and 2, "B/B"
    // gives 2 and 2.
    EXPECT_EQ(numbers[2 * n + r], r % 2 ? 1u : 2u);
    EXPECT_EQ(numbers[3 * n + r], 2u);
  }
  // Label indices count from 0, so allele number 1 of locus 0 is label 0, the smallest of 701 to
  // 1000.
  EXPECT_STREQ(zna_genotype_label(labels, 0, 0), "701");
  EXPECT_STREQ(zna_genotype_label(labels, 1, 1), "B");
  zna_genotype_labels_free(labels);
}

TEST(TableNumbers, ADecimalBeyondADoubleIsRefusedNotRounded) {
  // Puts a value out of a double's range without an exponent: 1 followed by the zeros is 1e400,
  // and the zeros after the point make 1e-401.
  const std::string many_zeros(400, '0');
  const struct {
    std::string text;
    int status;
    const char* says;
  } cases[] = {
      {"1e400", ZNA_ERR_DATA, "too large"},
      {"-1e400", ZNA_ERR_DATA, "too large"},
      {"1" + many_zeros, ZNA_ERR_DATA, "too large"},
      {"1e-400", ZNA_ERR_DATA, "too small"},
      {"0." + many_zeros + "1", ZNA_ERR_DATA, "too small"},
      {"\xD9\xA1\xD9\xA2\xD9\xA0", ZNA_ERR_DATA, "not a number"},  // Arabic-Indic 120
      {" 1", ZNA_ERR_DATA, "not a number"},
      {"0x10", ZNA_ERR_DATA, "not a number"},
      {"+-1", ZNA_ERR_DATA, "not a number"},
      {"1,5", ZNA_ERR_DATA, "not a number"},
      {"", ZNA_ERR_DATA, "not a number"},
      {"+1.5e3", ZNA_OK, ""},
      {"1e308", ZNA_OK, ""},
      {"inf", ZNA_OK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    double value = 0.0;
    zna_error error;
    EXPECT_EQ(zna_parse_number(c.text.data(), c.text.size(), &value, &error), c.status);
    // Accepted texts have an empty `says`, which is found in any message, so for them only the
    // status is tested.
    EXPECT_NE(std::string(error.message).find(c.says), std::string::npos) << error.message;
  }
  double value = 0.0;
  ASSERT_EQ(zna_parse_number("+1.5e3", 6, &value, nullptr), ZNA_OK);
  EXPECT_EQ(value, 1500.0);
}

TEST(TableMessages, AHugeFieldIsQuotedByAShortPrefixAndItsLength) {
  const std::string huge(1 << 20, 'A');
  const Cells cells({"a"}, {{"1"}, {huge}});
  std::vector<double> values(2);
  zna_error error;
  ASSERT_EQ(zna_read_values(&cells.table, nullptr, values.data(), nullptr, &error), ZNA_ERR_DATA);
  const std::string message = error.message;
  EXPECT_LT(message.size(), 120u) << message;
  EXPECT_NE(message.find("'" + std::string(40, 'A') + "\xE2\x80\xA6' (1048576 bytes)"),
            std::string::npos)
      << message;
  EXPECT_EQ(error.row, 1);
  EXPECT_EQ(error.column, 0);

  // The prefix never ends inside a UTF-8 sequence: "é" straddles byte 40.
  const std::string accented = std::string(39, 'x') + "\xC3\xA9" + std::string(10, 'y');
  char out[128];
  const int length = zna_quote_field(accented.data(), accented.size(), out, sizeof out);
  EXPECT_EQ(std::string(out), "'" + std::string(39, 'x') + "\xE2\x80\xA6' (51 bytes)");
  // The length is in bytes, and the ellipsis counts as three.
  EXPECT_EQ(length, static_cast<int>(std::string(out).size()));
  ASSERT_EQ(zna_quote_field("short", 5, out, sizeof out), 7);
  EXPECT_STREQ(out, "'short'");
  // The full length of 7 comes back though only three characters and the terminator fit, so a
  // result not below the buffer size tells the caller the text was cut.
  EXPECT_EQ(zna_quote_field("short", 5, out, 4), 7);  // cut, as snprintf does
  EXPECT_STREQ(out, "'sh");
}

// The mean and standard deviation of each column's observed values, by a
// plain two-pass recomputation in long double.
void expect_standardised(const std::vector<double>& before, const std::vector<double>& after,
                         std::size_t n) {
  for (std::size_t c = 0; c < before.size() / n; ++c) {
    long double sum = 0, squares = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (std::isnan(before[c * n + k])) continue;
      sum += before[c * n + k];
      ++count;
    }
    const long double mean = sum / count;
    for (std::size_t k = 0; k < n; ++k) {
      if (std::isnan(before[c * n + k])) continue;
      squares += (before[c * n + k] - mean) * (before[c * n + k] - mean);
    }
    // The sample deviation, dividing by count - 1: each column needs at least two observed values
    // that differ.
    const long double sd = std::sqrt(squares / (count - 1));
    for (std::size_t k = 0; k < n; ++k) {
      const double v = before[c * n + k];
      if (std::isnan(v)) {
        EXPECT_TRUE(std::isnan(after[c * n + k]));
      } else {
        EXPECT_NEAR(after[c * n + k], static_cast<double>((v - mean) / sd), 1e-12);
      }
    }
  }
}

TEST(TableTraits, StandardisedTraitsHaveMeanZeroAndUnitDeviation) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> value(250.0, 40.0);
  const std::size_t n = 200;
  std::vector<double> data(3 * n);
  for (double& v : data) v = value(random);
  // The step runs over all three columns in one go and does not divide 200, so the gaps fall in
  // different rows: from row 0 in the first trait, row 4 in the second and row 8 in the third.
  for (std::size_t k = 0; k < data.size(); k += 17) data[k] = std::nan("");
  std::vector<double> out = data;
  // The two flags after the counts say whether -1 is read as missing and whether to divide by the
  // deviation.
  ASSERT_EQ(zna_centre_traits(out.data(), static_cast<int>(n), 3, 0, 1, nullptr), ZNA_OK);
  expect_standardised(data, out, n);

  // Centring alone: the mean summed in row order, subtracted exactly.
  out = data;
  ASSERT_EQ(zna_centre_traits(out.data(), static_cast<int>(n), 3, 0, 0, nullptr), ZNA_OK);
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (std::isnan(data[k])) continue;
    sum += data[k];
    ++count;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (std::isnan(data[k])) continue;
    // Exact equality, checked on the first trait alone: adding the values in another order could
    // change the mean's last bits.
    EXPECT_EQ(out[k], data[k] - sum / static_cast<double>(count));
  }
}

TEST(TableTraits, MissingCodesAndConstantTraits) {
  // 0 and -2 centre to 1 and -1; the core would read -1 as missing.
  std::vector<double> data = {0.0, -2.0};
  ASSERT_EQ(zna_centre_traits(data.data(), 2, 1, 0, 0, nullptr), ZNA_OK);
  EXPECT_EQ(data[0], 1.0);
  EXPECT_EQ(data[1], std::nextafter(-1.0, 0.0));
  // With -1 read as missing, it is left out of the mean and left as it is.
  data = {-1.0, 4.0, 6.0};
  ASSERT_EQ(zna_centre_traits(data.data(), 3, 1, 1, 0, nullptr), ZNA_OK);
  // 4 - 5 lands on -1 too and moves; the missing -1 stays.
  EXPECT_EQ(data, (std::vector<double>{-1.0, std::nextafter(-1.0, 0.0), 1.0}));
  // A constant second trait cannot be standardised: refused by column.
  std::vector<double> constant = {1.0, 2.0, 3.0, 5.0, 5.0, 5.0};
  zna_error error;
  // The row is -1 because the fault lies in the whole column, which counts from 0.
  EXPECT_EQ(zna_centre_traits(constant.data(), 3, 2, 0, 1, &error), ZNA_ERR_DATA);
  EXPECT_STREQ(error.argument, "data");
  EXPECT_EQ(error.column, 1);
  EXPECT_EQ(error.row, -1);
}

TEST(TableStrata, LabelsAreNumberedInTextOrderAndBadStrataRefused) {
  const auto code = [](std::vector<const char*> labels, std::vector<int>& codes, zna_error& error) {
    std::vector<zna_text> texts;
    // A null label gets length 0 without being read, as building a std::string from it would be
    // undefined.
    for (const char* l : labels) texts.push_back({l, l == nullptr ? 0 : std::string(l).size()});
    codes.assign(labels.size(), -1);
    return zna_code_strata(texts.data(), static_cast<int>(texts.size()), codes.data(), &error);
  };
  std::vector<int> codes;
  zna_error error;
  ASSERT_EQ(code({"north", "10", "north", "2", "10", "2"}, codes, error), ZNA_OK);
  EXPECT_EQ(codes, (std::vector<int>{2, 0, 2, 1, 0, 1}));  // "10" < "2" < "north"
  const struct {
    std::vector<const char*> labels;
    long long row;
  } refused[] = {
      {{"a", "a", "", "b"}, 2},
      {{"a", "NA", "a", "b"}, 1},
      {{"a", "a", nullptr}, 2},
      {{"1", "2", "3"}, -1},  // a stratum each: no one could move
  };
  for (const auto& r : refused) {
    EXPECT_EQ(code(r.labels, codes, error), ZNA_ERR_DATA);
    EXPECT_EQ(error.row, r.row);
    EXPECT_STREQ(error.argument, "labels");
  }
}

TEST(TableGenotypes, CodesAndRefusalsDoNotDependOnThreads) {
  // 600 loci (three blocks) of random joined genotypes, with a bad cell
  // late in the table and another in an earlier locus of a later block.
  std::mt19937_64 random(11);
  const std::size_t n = 40, loci = 600;
  std::vector<std::string> names;
  for (std::size_t l = 0; l < loci; ++l) names.push_back("L" + std::to_string(l));
  std::vector<std::vector<std::string>> rows(n, std::vector<std::string>(loci));
  for (auto& row : rows) {
    for (auto& cell : row) {
      // Draws one of six even labels, 100 to 110, for each allele.
      cell = std::to_string(100 + random() % 6 * 2) + "/" + std::to_string(100 + random() % 6 * 2);
    }
  }
  const auto run = [&](const Cells& cells, int threads, std::vector<double>& codes,
                       zna_error& error) {
    zna_table_options options;
    zna_table_options_defaults(&options);
    options.kind = ZNA_CODOMINANT;
    options.threads = threads;
    codes.assign(n * 2 * loci, -7.0);
    std::vector<int> n_alleles(loci);
    zna_genotype_labels* labels = nullptr;
    const int status =
        zna_code_genotypes(&cells.table, &options, codes.data(), n_alleles.data(), &labels, &error);
    if (status == ZNA_OK) {
      // Index -1 asks for the locus name. A locus or an allele one past the last gives null.
      EXPECT_STREQ(zna_genotype_label(labels, 599, -1), "L599");
      EXPECT_EQ(zna_genotype_label(labels, 600, -1), nullptr);
      EXPECT_EQ(zna_genotype_label(labels, 0, n_alleles[0]), nullptr);
    }
    zna_genotype_labels_free(labels);
    return status;
  };
  std::vector<double> one, many;
  zna_error error_one, error_many;
  {
    const Cells cells(names, rows);
    ASSERT_EQ(run(cells, 1, one, error_one), ZNA_OK);
    ASSERT_EQ(run(cells, 4, many, error_many), ZNA_OK);
    EXPECT_EQ(one, many);
  }
  // This cell lacks the slash the rest of the table has. "A/B" is fine where a whole locus is
  // lettered, as in the coder test above, but here it stands among numeric labels. Both runs must
  // report column 300, the earlier locus, whichever block is finished first.
  rows[30][550] = "120";
  rows[5][300] = "A/B";
  const Cells bad(names, rows);
  EXPECT_EQ(run(bad, 1, one, error_one), ZNA_ERR_DATA);
  EXPECT_EQ(run(bad, 4, many, error_many), ZNA_ERR_DATA);
  EXPECT_EQ(error_one.column, 300);
  EXPECT_EQ(error_many.column, 300);
  EXPECT_EQ(error_one.row, 5);
  EXPECT_STREQ(error_one.message, error_many.message);
}

}  // namespace
