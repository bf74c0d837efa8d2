// Codominant tables coded into the library's running allele codes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "errors.hpp"
#include "genotype_columns.hpp"
#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace zmap {
namespace {

Samples coded(const std::string& text, GenotypeLayout layout = GenotypeLayout::automatic,
              bool partial_missing = false) {
  SampleOptions o;
  o.kind = ZNA_CODOMINANT;
  o.layout = layout;
  o.partial_genotypes_missing = partial_missing;
  return read_samples(parse_csv(text, "t.csv", ','), o);
}

// Three individuals, two loci:
//   locus A labels 98 < 102 < 110 (numeric order, not text order),
//   locus B labels "a" < "b"; missing alleles written four ways.
const char* joined = "x,y,A,B\n"
                     "0,0,102/98,a/b\n"
                     "1,0,110/NA,-9/a\n"
                     "0,1,0/98,NA\n";
const char* split = "x,y,A_1,A_2,B_1,B_2\n"
                    "0,0,102,98,a,b\n"
                    "1,0,110,,-9,a\n"
                    "0,1,0,98,NA,NA\n";

TEST(Genotypes, JoinedAndSplitLayoutsGiveTheSameRunningCodes) {
  for (const char* text : {joined, split}) {
    SCOPED_TRACE(text);
    const Samples s = coded(text);
    ASSERT_EQ(s.n_col, 4);
    EXPECT_EQ(s.n_alleles, (std::vector<int>{3, 2}));
    EXPECT_EQ(s.loci[0].labels, (std::vector<std::string>{"98", "102", "110"}));
    EXPECT_EQ(s.loci[1].first_code, 4);
    EXPECT_EQ(s.variable_names, (std::vector<std::string>{"A", "B"}));
    // Column-major: locus A in columns 0 and 1, locus B (codes 4, 5) in 2 and 3.
    EXPECT_EQ(genotype_columns(s), (std::vector<double>{2, 3, 0, 1, 0, 1, 4, 0, 0, 5, 4, 0}));
  }
}

TEST(Genotypes, NumericLabelsAreNumbersAndMissingCodesIncludeTheQuestionMark) {
  const struct {
    const char* text;
    bool partial_missing;
    std::vector<std::string> labels;
    std::vector<double> codes;
  } cases[] = {
      // 108, 108.0, 1.08e2 and a quoted "108" are one allele, shown as 108.
      {"x,y,A\n0,0,108/108.0\n1,0,\"108/1.08e2\"\n0,1,98.0/?\n",
       false,
       {"98", "108"},
       {2, 2, 1, 2, 2, 0}},
      {"x,y,A_1,A_2\n0,0,108.0,\"108\"\n1,0,?,110\n0,1,NA,NA\n",
       false,
       {"108", "110"},
       {1, 0, 0, 1, 2, 0}},
      // A one-allele genotype read as missing when asked.
      {"x,y,A\n0,0,230/232\n1,0,230\n0,1,232/232\n", true, {"230", "232"}, {1, 0, 2, 2, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Samples s = coded(c.text, GenotypeLayout::automatic, c.partial_missing);
    EXPECT_EQ(s.loci[0].labels, c.labels);
    EXPECT_EQ(genotype_columns(s), c.codes);
  }
}

TEST(Genotypes, MalformedCellsNameLineAndColumn) {
  struct Bad {
    const char* text;
    GenotypeLayout layout;
    const char* message;
  } cases[] = {
      {"x,y,A\n0,0,1/2\n1,1,12\n", GenotypeLayout::automatic, "t.csv:3: column 'A' (3)"},
      {"x,y,A\n0,0,1/2/3\n", GenotypeLayout::automatic, "more than two alleles"},
      {"x,y,A,B,C\n0,0,1,2,3\n", GenotypeLayout::automatic, "odd number"},
      {"x,y,A,B\n0,0,1/2,3\n", GenotypeLayout::split, "holds two alleles"},
      {"x,y,A,B\n0,0,NA,1/2\n0,1,0,2/2\n", GenotypeLayout::joined,
       "locus 'A' has no observed allele"},
      {"x,y,id,A\n0,0,i1,1/2\n0,1,i2,2/2\n", GenotypeLayout::automatic,
       "column 'id' holds no genotype written a/b; if it is not a locus, leave it out with "
       "--ignore id"},
      // One meaning per label: numbers and text do not mix within a locus.
      {"x,y,A\n0,0,108/110\n1,1,108/x1\n", GenotypeLayout::automatic,
       "t.csv:3: column 'A' (3): allele 'x1' is text, but locus 'A' has numeric alleles (first "
       "'108' on line 2)"},
      {"x,y,A_a,A_b\n0,0,a1,a2\n1,1,7,a1\n", GenotypeLayout::automatic,
       "t.csv:3: column 'A_a' (3): allele '7' is a number, but locus 'A' has text alleles"},
      // A partial genotype, as some exporters write one.
      {"x,y,A\n0,0,230/232\n1,1,230\n", GenotypeLayout::automatic,
       "t.csv:3: column 'A' (3): genotype '230' has one allele, not two written a/b; if such "
       "genotypes are partial ones (as some exporters write them), pass --partial-genotypes "
       "missing"},
      // Dominant scores read as codominant: names that are no allele pair, or
      // pairs that make one locus twice.
      {"x,y,M1,M2,M3,M4\n0,0,1,0,1,1\n", GenotypeLayout::automatic,
       "the columns 'M1' and 'M2' are not named as the two alleles of one locus"},
      {"x,y,M1,M2,M3,M4\n0,0,1,0,1,1\n", GenotypeLayout::split,
       "the columns 'M3' and 'M4' make a locus 'M', as do 'M1' and 'M2'"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      coded(c.text, c.layout);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), ExitCode::input);
      EXPECT_NE(std::string(f.what()).find(c.message), std::string::npos) << f.what();
    }
  }
}

// Loci are coded in blocks on several threads: the codes, and the error of
// the first bad locus (not the first block to fail), are those of one thread.
// 700 loci make three blocks; `bad` puts errors into some of them.
std::string many_loci(const std::vector<std::pair<int, std::string>>& bad) {
  std::string text = "x,y";
  for (int l = 0; l < 700; ++l) text += ",L" + std::to_string(l);
  text += "\n";
  for (int k = 0; k < 12; ++k) {
    text += std::to_string(k % 4) + "," + std::to_string(k / 4);
    for (int l = 0; l < 700; ++l) {
      std::string cell =
          std::to_string(100 + (k * l) % 7) + "/" + std::to_string(100 + (k + l) % 5);
      for (const auto& [locus, replacement] : bad) {
        if (locus == l && k == 5) cell = replacement;
      }
      text += "," + cell;
    }
    text += "\n";
  }
  return text;
}

Samples coded_on(const std::string& text, unsigned threads) {
  SampleOptions o;
  o.kind = ZNA_CODOMINANT;
  o.threads = threads;
  return read_samples(parse_csv(text, "t.csv", ','), o);
}

TEST(Genotypes, ThreadsGiveTheSameCodesAndTheFirstLocusError) {
  const std::string good = many_loci({});
  const Samples one = coded_on(good, 1);
  const Samples four = coded_on(good, 4);
  EXPECT_EQ(genotype_columns(one), genotype_columns(four));
  EXPECT_EQ(one.n_alleles, four.n_alleles);
  ASSERT_EQ(one.loci.size(), 700u);
  EXPECT_EQ(one.loci[699].labels, four.loci[699].labels);
  EXPECT_EQ(one.loci[699].first_code, four.loci[699].first_code);

  // Errors in the third block, then the second: the second block's comes first.
  const std::string bad = many_loci({{650, "1/2/3"}, {300, "x1/101"}, {301, "1/2/3"}});
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    try {
      coded_on(bad, threads);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_NE(std::string(f.what()).find("t.csv:7: column 'L300' (303): allele 'x1' is text"),
                std::string::npos)
          << f.what();
    }
  }
}

// A table of 1,000 rows and 1,100 loci, more cells than one group of rows
// read again holds: a blank line after the header, CRLF line ends, and locus
// L0's cells quoted with a doubled quote inside (alleles a"1 and b). `bad`
// replaces locus L5's cell in row 990.
std::string wide_table(const std::string& bad = "") {
  std::string text = "x,y,L0";
  for (int l = 1; l < 1100; ++l) text += ",L" + std::to_string(l);
  text += "\r\n\r\n";
  for (int k = 0; k < 1000; ++k) {
    text += std::to_string(k) + "," + std::to_string(k % 7) + (k % 3 ? ",\"a\"\"1/b\"" : ",b/b");
    for (int l = 1; l < 1100; ++l) {
      const std::string cell = std::to_string(1 + (k * l) % 3) + "/" + std::to_string(1 + l % 2);
      text += "," + (k == 990 && l == 5 && !bad.empty() ? bad : cell);
    }
    text += "\r\n";
  }
  return text;
}

TEST(Genotypes, ATableKeepingItsCoordinatesOnlyCodesAsOneKeepingEveryColumn) {
  SampleOptions o;
  o.kind = ZNA_CODOMINANT;
  const std::string text = wide_table();
  const Samples whole = read_samples(parse_csv(text, "t.csv", ','), o);
  ASSERT_EQ(whole.loci.size(), 1100u);
  EXPECT_EQ(whole.loci[0].labels, (std::vector<std::string>{"a\"1", "b"}));
  EXPECT_EQ(whole.loci[2].labels, (std::vector<std::string>{"1", "2", "3"}));
  // Row 2, locus L2: (2 * 2) % 3 + 1 = 2, then 1 + 2 % 2 = 1.
  const std::size_t n = 1000;
  EXPECT_EQ(whole.genotypes.bytes[2 * n * 2 + 2], 2);
  EXPECT_EQ(whole.genotypes.bytes[2 * n * 2 + n + 2], 1);
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    o.threads = threads;
    const CsvTable kept = parse_csv(text, "t.csv", ',', threads, {"x", "y"});
    EXPECT_EQ(kept.rows[0].fields.size(), 2u);
    const Samples s = read_samples(kept, o);
    EXPECT_EQ(genotype_columns(s), genotype_columns(whole));
    EXPECT_EQ(s.coords, whole.coords);
    EXPECT_EQ(s.loci[0].labels, whole.loci[0].labels);
    try {
      read_samples(parse_csv(wide_table("1/2/3"), "t.csv", ',', threads, {"x", "y"}), o);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_NE(std::string(f.what()).find("t.csv:993: column 'L5' (8): genotype '1/2/3' has "
                                           "more than two alleles"),
                std::string::npos)
          << f.what();
    }
  }
}

}  // namespace
}  // namespace zmap
