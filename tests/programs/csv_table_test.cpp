// Reading tables: the dialect, and errors that point at the line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "errors.hpp"
#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace zmap {
namespace {

TEST(CsvTable, ReadsQuotesCrlfBomAndSkipsBlankLines) {
  // The fields view the table's text: they must outlive the table they were
  // read into, in a copy of it.
  CsvTable t;
  {
    const CsvTable read = parse_csv(
        "\xEF\xBB\xBFx,y,\"a,b\"\r\n 1 ,2,\"say \"\"hi\"\"\"\r\n\r\n3,4,\"two\nlines\"\n5,6,\n",
        "t.csv", ',');
    t = read;
  }
  ASSERT_EQ(t.header, (std::vector<std::string>{"x", "y", "a,b"}));
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].fields[0], "1");
  EXPECT_EQ(t.rows[0].fields[2], "say \"hi\"");
  EXPECT_EQ(t.rows[1].line, 4u);
  EXPECT_EQ(t.rows[1].fields[2], "two\nlines");
  EXPECT_EQ(t.rows[2].line, 6u);
  EXPECT_EQ(t.rows[2].fields[2], "");
  // An empty quoted field is a record, not a blank line; a quote inside an
  // unquoted field stands as it is.
  const CsvTable one = parse_csv("a\n\"\"\n\n x\"y \n", "t.csv", ',');
  ASSERT_EQ(one.rows.size(), 2u);
  EXPECT_EQ(one.rows[0].fields[0], "");
  EXPECT_EQ(one.rows[1].fields[0], "x\"y");
}

// A table past the size that is parsed on several threads, with line ends
// of every kind and blank lines spread through it, reads as on one thread;
// a row with a field too many deep inside is the error one thread reports.
TEST(CsvTable, ParsesALargeTableOnSeveralThreadsAsOnOne) {
  std::string text = "x,y,t\n";
  for (int k = 0; text.size() < (std::size_t{3} << 20); ++k) {
    const char* ends[] = {"\n", "\r\n", "\r", "\n\n", " \r\n\r\n"};
    text += std::to_string(k) + ", " + std::to_string(k % 7) + " ,1.5" + ends[k % 5];
  }
  const CsvTable one = parse_csv(text, "t.csv", ',', 1);
  for (const unsigned threads : {2u, 7u, 64u}) {
    SCOPED_TRACE(threads);
    const CsvTable many = parse_csv(text, "t.csv", ',', threads);
    ASSERT_EQ(many.rows.size(), one.rows.size());
    for (std::size_t r = 0; r < one.rows.size(); ++r) {
      ASSERT_EQ(many.rows[r].line, one.rows[r].line) << r;
      ASSERT_EQ(many.rows[r].fields, one.rows[r].fields) << r;
    }
  }
  text.insert(text.find('\n', text.size() * 2 / 3) + 1, "1,2,3,4\n");
  std::string messages[2];
  for (const unsigned threads : {1u, 8u}) {
    try {
      parse_csv(text, "t.csv", ',', threads);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      messages[threads == 1 ? 0 : 1] = f.what();
    }
  }
  EXPECT_NE(messages[0].find("4 fields where the header has 3"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1], messages[0]);
  // A table keeping two columns refuses a row of two fields all the same.
  text.insert(text.find('\n', text.size() / 3) + 1, "1,2\n");
  for (const unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    try {
      parse_csv(text, "t.csv", ',', threads, {"x", "y"});
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_NE(std::string(f.what()).find("2 fields where the header has 3"), std::string::npos)
          << f.what();
    }
  }
}

struct Bad {
  std::string text;
  Kind kind;
  std::string message;
};

TEST(CsvTable, MalformedTablesAreInputErrorsWithTheirPlace) {
  const Bad cases[] = {
      {"", ZNA_QUANTITATIVE, "t.csv: the file is empty"},
      {"x,y,x\n", ZNA_QUANTITATIVE, "names column 'x' twice"},
      {"x,y,t\n1,2\n", ZNA_QUANTITATIVE, "t.csv:2: 2 fields where the header has 3"},
      {"x,y,t\n1,2,\"open\n", ZNA_QUANTITATIVE, "t.csv:2: a quoted field is never closed"},
      {"x,y,t\n1,2,\"a\" b\n", ZNA_QUANTITATIVE, "t.csv:2: text after the closing quote"},
      {"lon,y,t\n1,2,3\n", ZNA_QUANTITATIVE, "no column 'x' for the x coordinates"},
      {"x,y,t\n1,2,3\nnan,2,3\n", ZNA_QUANTITATIVE,
       "t.csv:3: column 'x' (1): coordinate 'nan' is not finite"},
      {"x,y,t\n1,inf,3\n", ZNA_QUANTITATIVE, "coordinate 'inf' is not finite"},
      {"x,y,t\n1,,3\n", ZNA_QUANTITATIVE, "coordinates cannot be missing"},
      {"x,y,t\n1,2,3\n2,2,3,5kg\n", ZNA_QUANTITATIVE, "t.csv:3: 4 fields"},
      {"x,y,t\n1,2,5kg\n", ZNA_QUANTITATIVE, "t.csv:2: column 't' (3): '5kg' is not a number"},
      {"x,y,t\n1,2,3\n2,2,-1\n", ZNA_QUANTITATIVE,
       "t.csv:3: column 't' (3): trait 1 holds the value -1"},
      {"x,y,m\n1,2,2\n", ZNA_DOMINANT, "dominant score '2' is not 0, 1, empty or NA"},
      {"x,y\n1,2\n", ZNA_DOMINANT, "no data columns"},
      {"x,y,t\n", ZNA_QUANTITATIVE, "no rows"},
      // The library's table rules in the command line's words: file, line, column, flags.
      {"x,y,t\n1,2,3\n2,2,1e400\n", ZNA_QUANTITATIVE,
       "t.csv:3: column 't' (3): '1e400' is too large for a double"},
      {"x,y,t\n1,1e-400,3\n", ZNA_QUANTITATIVE,
       "t.csv:2: column 'y' (2): coordinate '1e-400' is too small for a double"},
      {"x,y,t\n1,2," + std::string(5000, '7') + "x\n", ZNA_QUANTITATIVE,
       "t.csv:2: column 't' (3): '" + std::string(40, '7') + "\xE2\x80\xA6' (5001 bytes) is not"},
      {"x,y,L1_a,L1_b\n1,2,120,124\n2,2,118,120\n", ZNA_QUANTITATIVE,
       "t.csv: the columns 'L1_a' and 'L1_b' (and every other pair) are named as the two alleles"},
      {"x,y,L1\n1,2,120/124\n2,2,A/124\n", ZNA_CODOMINANT,
       "t.csv:3: column 'L1' (3): allele 'A' is text, but locus 'L1' has numeric alleles (first "
       "'120' on line 2)"},
      {"x,y,L1\n1,2,120/124\n2,2,120\n", ZNA_CODOMINANT,
       "pass --partial-genotypes missing to read them"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      SampleOptions o;
      o.kind = c.kind;
      read_samples(parse_csv(c.text, "t.csv", ','), o);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), ExitCode::input);
      EXPECT_NE(std::string(f.what()).find(c.message), std::string::npos) << f.what();
    }
  }
}

// --standardise: each trait centred and divided by the standard deviation of
// its observed values, here recomputed by hand; a constant trait is refused.
TEST(CsvTable, StandardisedTraitsAreCentredAndScaled) {
  SampleOptions o;
  o.kind = ZNA_QUANTITATIVE;
  o.standardise = true;
  const Samples s =
      read_samples(parse_csv("x,y,t\n0,0,2\n1,0,NA\n0,1,4\n1,1,9\n", "t.csv", ','), o);
  const double mean = 5.0, sd = std::sqrt((9.0 + 1.0 + 16.0) / 2.0);
  EXPECT_EQ(s.data[1], -1.0);  // still missing
  EXPECT_NEAR(s.data[0], (2.0 - mean) / sd, 1e-15);
  EXPECT_NEAR(s.data[2], (4.0 - mean) / sd, 1e-15);
  EXPECT_NEAR(s.data[3], (9.0 - mean) / sd, 1e-15);
  try {
    read_samples(parse_csv("x,y,t,u\n0,0,2,5\n1,0,3,5\n", "t.csv", ','), o);
    ADD_FAILURE() << "accepted";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(),
                 "t.csv: column 'u': the trait has standard deviation 0 over its observed values, "
                 "so it cannot be standardised");
  }
}

TEST(CsvTable, MinusOneIsMissingOnlyWhenAskedAndMissingCodesMapToTheLibrarys) {
  SampleOptions o;
  o.kind = ZNA_QUANTITATIVE;
  o.minus_one_as_missing = true;
  const Samples s =
      read_samples(parse_csv("x,y,t\n0,0,-1.0\n1,0,NA\n0,1,\n1,1,-1.5\n", "t.csv", ','), o);
  EXPECT_EQ(s.data, (Observations{-1.0, -1.0, -1.0, -1.5}));
  EXPECT_EQ(s.missing_values, (std::vector<int>{3}));
}

// Columns are read in blocks on several threads: the same values and missing
// counts, the first error in column order, and every -1 counted.
TEST(CsvTable, ColumnsReadOnThreadsAsOnOne) {
  struct Cell {
    int column, row;
    const char* text;
  };
  const auto table = [](std::vector<Cell> cells) {
    std::string text = "x,y";
    for (int v = 0; v < 50; ++v) text += ",t" + std::to_string(v);
    for (int k = 0; k < 30; ++k) {
      text += "\n" + std::to_string(k) + "," + std::to_string(k % 4);
      for (int v = 0; v < 50; ++v) {
        std::string value = (k + v) % 9 == 0 ? "NA" : std::to_string(k * 0.5 + v);
        for (const Cell& c : cells) {
          if (c.column == v && c.row == k) value = c.text;
        }
        text += "," + value;
      }
    }
    return parse_csv(text + "\n", "t.csv", ',');
  };
  const auto read_on = [](const CsvTable& t, unsigned threads, bool minus_one_as_missing) {
    SampleOptions o;
    o.kind = ZNA_QUANTITATIVE;
    o.minus_one_as_missing = minus_one_as_missing;
    o.threads = threads;
    return read_samples(t, o);
  };
  const CsvTable minus_ones = table({{45, 2, "-1"}, {3, 20, "-1"}});
  const Samples one = read_on(minus_ones, 1, true);
  const Samples four = read_on(minus_ones, 4, true);
  EXPECT_EQ(one.data, four.data);
  EXPECT_EQ(one.missing_values, four.missing_values);
  // Errors in column 40 (a later block) and column 20: column 20's comes
  // first. Without errors, the -1 values of columns 3 and 45 (two blocks)
  // are counted together, and the first is named.
  const CsvTable bad = table({{40, 1, "x"}, {20, 7, "5kg"}, {45, 2, "-1"}});
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    const auto message = [&](const CsvTable& t) -> std::string {
      try {
        read_on(t, threads, false);
      } catch (const Failure& f) {
        return f.what();
      }
      return "accepted";
    };
    EXPECT_NE(message(bad).find("t.csv:9: column 't20' (23): '5kg'"), std::string::npos)
        << message(bad);
    const std::string refused = message(minus_ones);
    EXPECT_NE(refused.find("t.csv:22: column 't3' (6): trait 4 holds the value -1"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("(2 such values in the table)"), std::string::npos) << refused;
  }
}

}  // namespace
}  // namespace zmap
