// Reading and writing decimal numbers independently of the locale, so that a
// table reads the same everywhere and every written value reads back to the
// same double.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zmap {

// The whole text as a number ("+1.5", "-2e3", "nan" and "inf" included), or
// nothing when it is not one.
std::optional<double> parse_number(std::string_view text);

// The shortest text that reads back to exactly `value`; "NaN", "Inf", "-Inf"
// for the non-finite values, as R and pandas read them.
std::string format_number(double value);
// format_number(value) added to the end of `text`, for writers of long tables.
void append_number(std::string& text, double value);

// `value` to four significant digits or more, in plain decimals ("16.57",
// "15479"; an exponent only below 0.001 or from 1e12), for messages and
// labels that people read; never for data.
std::string rounded(double value);

// A value list "a,b,c" or a range "start:stop:step" (stop included when the
// steps reach it), as given to --grid-x and --grid-y.
std::optional<std::string> parse_value_list(std::string_view text, std::vector<double>& values);

}  // namespace zmap
