// The one reading of a number in a table: a C-locale decimal in ASCII digits,
// whatever the host's locale, so that a table reads the same everywhere.
#ifndef ZONARIS_SRC_ANALYSIS_TABLES_NUMBERS_HPP
#define ZONARIS_SRC_ANALYSIS_TABLES_NUMBERS_HPP

#include <string>
#include <string_view>

namespace zonaris::analysis::tables {

enum class Reading { number, not_number, overflow, underflow };

struct Number {
  Reading reading = Reading::not_number;
  double value = 0.0;  // when reading == number
};

// The whole text as a number: an optional sign, ASCII digits with an optional
// '.', an optional exponent, or "nan"/"inf" (read as such; callers that want
// finite values refuse them). A decimal whose magnitude lies beyond a double
// (1e400) or is too small for one (1e-400) is told apart from text, so that it
// is refused rather than rounded to infinity or zero behind the user's back.
Number read_number(std::string_view text);

// The finite number `text` spells, for allele labels: true and `value` set.
bool finite_number(std::string_view text, double& value);

// The shortest text that reads back to exactly `value`; NaN, Inf, -Inf for
// the others (in the grid rules' messages).
std::string shortest_text(double value);

// `text` quoted for a message: the whole field when short, else its first
// bytes (never a split UTF-8 sequence) and its length, so that a huge bad
// field cannot flood a terminal: 'AAAA…' (1073741824 bytes).
std::string quoted(std::string_view text);

// What read_number found wrong with `text`, for a message: "is not a number",
// "overflows a double", "underflows a double".
const char* reading_problem(Reading reading);

}  // namespace zonaris::analysis::tables

#endif
