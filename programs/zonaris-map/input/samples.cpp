/*
 * Builds a Samples from a parsed CSV table and the command's options. read_samples runs the steps:
 * data_columns settles which columns are data, read_coordinates fills coords, and the data then go
 * through code_genotypes when codominant or read_single_columns otherwise, with centre_traits
 * after that for quantitative traits on request. The steps share the Samples being filled and size
 * their arrays from its n_ind, so n_ind is set before any of them runs. Wrong options end in
 * usage_error and wrong table contents in input_error.
 */
#include "input/samples.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "errors.hpp"
#include "input/genotypes.hpp"
#include "input/text_cells.hpp"

namespace zmap {

// Needs at least one sample, because the box starts at sample 0. Starting there and not at zero
// keeps it tight: x values 5 and 7 give 5 to 7, not 0 to 7.
Extent extent(const Samples& s) {
  Extent e{s.x(0), s.x(0), s.y(0), s.y(0)};
  for (int k = 1; k < s.n_ind; ++k) {
    e.x_lo = std::min(e.x_lo, s.x(k));
    e.x_hi = std::max(e.x_hi, s.x(k));
    e.y_lo = std::min(e.y_lo, s.y(k));
    e.y_hi = std::max(e.y_hi, s.y(k));
  }
  return e;
}

const char* kind_name(Kind kind) {
  switch (kind) {
    case ZNA_QUANTITATIVE: return "quantitative";
    case ZNA_DOMINANT: return "dominant";
    case ZNA_CODOMINANT: return "codominant";
  }
  return "?";
}

// With --columns the given list alone decides, and the ignore list is checked just against the
// coordinates. Without it every column is taken except the coordinates, the strata and the ignored
// ones: header x,y,a,b with b ignored gives {2}.
std::vector<std::size_t> data_columns(const CsvTable& table, const SampleOptions& options) {
  const std::size_t cx = table.require_column(options.x_column, "the x coordinates (--x)");
  const std::size_t cy = table.require_column(options.y_column, "the y coordinates (--y)");
  if (cx == cy) usage_error("--x and --y name the same column '" + options.x_column + "'");
  for (const auto& name : options.ignore) {
    if (name == options.x_column || name == options.y_column) {
      usage_error("--ignore names the coordinate column '" + name +
                  "'; the coordinates are read from --x and --y, and cannot be left out");
    }
  }
  std::vector<std::size_t> chosen;
  if (!options.columns.empty()) {
    for (const auto& name : options.columns) {
      const std::size_t c = table.require_column(name, "data (--columns)");
      if (c == cx || c == cy) usage_error("--columns names the coordinate column '" + name + "'");
      if (name == options.strata_column) {
        usage_error("--columns names the --strata column '" + name +
                    "'; the strata group the individuals and cannot be data too");
      }
      // Positions are compared and not names, since the positions are what the result holds.
      if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) {
        usage_error("--columns names '" + name + "' twice");
      }
      chosen.push_back(c);
    }
    return chosen;
  }
  // Called for its check alone: a misspelt --ignore name would otherwise match nothing and leave
  // its column among the data.
  for (const auto& name : options.ignore) table.require_column(name, "--ignore");
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    if (c == cx || c == cy || table.header[c] == options.strata_column) continue;
    if (std::find(options.ignore.begin(), options.ignore.end(), table.header[c]) !=
        options.ignore.end()) {
      continue;
    }
    chosen.push_back(c);
  }
  if (chosen.empty()) {
    input_error(table.path + ": no data columns besides the coordinates '" + options.x_column +
                "' and '" + options.y_column + "'");
  }
  return chosen;
}

namespace {

// Dereferences both column lookups unchecked, so data_columns must have required the two names
// first. Passing x before y gives cells in the order that coords keeps.
void read_coordinates(const CsvTable& table, const SampleOptions& options, Samples& s) {
  const TextCells cells(table, {*table.column(options.x_column), *table.column(options.y_column)});
  s.coords.assign(2 * static_cast<std::size_t>(s.n_ind), 0.0);
  zna_error error;
  cells.check(zna_read_coordinates(cells.table(), s.coords.data(), &error), error);
}

void read_single_columns(const CsvTable& table, const SampleOptions& options,
                         const std::vector<std::size_t>& columns, Samples& s) {
  const TextCells cells(table, columns);
  zna_table_options o;
  zna_table_options_defaults(&o);
  // Codominant data never arrive here, as read_samples sends them to code_genotypes.
  o.kind = options.kind == ZNA_DOMINANT ? ZNA_DOMINANT : ZNA_QUANTITATIVE;
  o.minus_one_as_missing = options.minus_one_as_missing;
  o.missing = missing_observation;
  o.threads = static_cast<int>(options.threads);
  s.data.resize(static_cast<std::size_t>(s.n_ind) * columns.size());  // the library writes all
  s.missing_values.assign(columns.size(), 0);
  for (const std::size_t c : columns) s.variable_names.push_back(table.header[c]);
  zna_error error;
  // check does not come back from a refusal, so n_col is set just for a table that was read whole.
  cells.check(zna_read_values(cells.table(), &o, s.data.data(), s.missing_values.data(), &error),
              error);
  s.n_col = static_cast<int>(columns.size());
}

// Centring and standardising, with the trait named on a refusal.
void centre_traits(const CsvTable& table, const std::vector<std::size_t>& columns, bool standardise,
                   Samples& s) {
  zna_error error;
  // The table's -1 values are its missing ones: any other was refused.
  if (zna_centre_traits(s.data.data(), s.n_ind, s.n_col, 1, standardise, &error) == ZNA_OK) return;
  if (error.status == ZNA_ERR_NOMEM) throw std::bad_alloc();
  // The library counts columns among the chosen ones, so its index goes through the list: with
  // columns {2, 4}, its column 1 is header[4].
  const std::string name =
      error.column >= 0 ? table.header[columns[static_cast<std::size_t>(error.column)]] : "";
  // No rows are passed, so a row token in the message would be written as its index plus one.
  input_error(table.path + ": column '" + name + "': " + in_command_terms(error.message, {}));
}

}  // namespace

Samples read_samples(const CsvTable& table, const SampleOptions& options) {
  // Columns are settled before the rows are counted, so a wrong option is reported even for an
  // empty table.
  const std::vector<std::size_t> columns = data_columns(table, options);
  if (table.rows.empty()) input_error(table.path + ": the table has a header but no rows");
  // Offsets into the library's arrays are formed in 32-bit arithmetic.
  if (table.rows.size() * (columns.size() * 2 + 3) > 2147483647u) {
    // With 10 data columns the factor is 23: 93,368,854 rows make 2,147,483,642 and pass, one more
    // row is refused. The narrowing of the row and column counts to int further on relies on this
    // bound.
    input_error(table.path + ": too many rows and columns for the library's 32-bit offsets");
  }
  Samples s;
  s.kind = options.kind;
  s.x_name = options.x_column;
  s.y_name = options.y_column;
  s.n_ind = static_cast<int>(table.rows.size());
  read_coordinates(table, options, s);
  if (options.kind == ZNA_CODOMINANT) {
    code_genotypes(table, columns, options.layout, s, options.partial_genotypes_missing,
                   options.threads);
  } else {
    read_single_columns(table, options, columns, s);
    // Standardising alone also enters here, since it implies centring. For dominant scores both
    // options are without effect.
    if ((options.centre || options.standardise) && options.kind == ZNA_QUANTITATIVE) {
      centre_traits(table, columns, options.standardise, s);
    }
  }
  return s;
}

}  // namespace zmap
