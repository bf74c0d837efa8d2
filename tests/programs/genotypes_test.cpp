// Codominant tables coded into the library's running allele codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.hpp"
#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace zmap {
namespace {

Samples coded(const std::string& text, GenotypeLayout layout = GenotypeLayout::automatic) {
  SampleOptions o;
  o.kind = Kind::codominant;
  o.layout = layout;
  return read_samples(parse_csv(text, "t.csv", ','), o);
}

// Three individuals, two loci:
//   locus A labels 98 < 102 < 110 (numeric order, not text order),
//   locus B labels "a" < "b"; missing alleles written four ways.
const char* joined =
    "x,y,A,B\n"
    "0,0,102/98,a/b\n"
    "1,0,110/NA,-9/a\n"
    "0,1,0/98,NA\n";
const char* split =
    "x,y,A_1,A_2,B_1,B_2\n"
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
    EXPECT_EQ(s.data, (std::vector<double>{2, 3, 0, 1, 0, 1, 4, 0, 0, 5, 4, 0}));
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
      {"x,y,A,B\n0,0,NA,1\n0,1,0,2\n", GenotypeLayout::joined, "locus 'A' has no observed allele"},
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

}  // namespace
}  // namespace zmap
