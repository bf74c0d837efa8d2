#include "input/samples.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "errors.hpp"
#include "in_parallel.hpp"
#include "input/genotypes.hpp"
#include "numbers.hpp"

namespace zmap {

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

bool is_missing_token(std::string_view text) { return text.empty() || text == "NA"; }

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
      if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) {
        usage_error("--columns names '" + name + "' twice");
      }
      chosen.push_back(c);
    }
    return chosen;
  }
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

// The library squares distances and values; past sqrt(DBL_MAX) (about
// 1.3e154) a square is infinite and every value near it meaningless.
void refuse_overflowing_square(const CsvTable& table, const CsvRow& row, std::size_t c, double v,
                               const char* what) {
  if (std::isfinite(v * v)) return;
  input_error(table.where(row, c) + ": " + what + " '" + std::string(row.fields[c]) +
              "' is too large: its square overflows a double (the largest usable magnitude is "
              "about 1.3e154); rescale the column");
}

void read_coordinates(const CsvTable& table, const SampleOptions& options, Samples& s) {
  const std::size_t cx = *table.column(options.x_column);
  const std::size_t cy = *table.column(options.y_column);
  const auto n = static_cast<std::size_t>(s.n_ind);
  s.coords.assign(2 * n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const CsvRow& row = table.rows[k];
    for (const std::size_t c : {cx, cy}) {
      const std::string_view text = row.fields[c];
      const auto v = parse_number(text);
      if (!v) {
        input_error(table.where(row, c) + ": coordinate '" + std::string(text) +
                    "' is not a number" +
                    (is_missing_token(text) ? " (coordinates cannot be missing)" : ""));
      }
      if (!std::isfinite(*v)) {
        input_error(table.where(row, c) + ": coordinate '" + std::string(text) + "' is not finite");
      }
      refuse_overflowing_square(table, row, c, *v, "coordinate");
      s.coords[c == cx ? k : k + n] = *v;
    }
  }
}

// A -1 observation would silently become a missing value inside the library.
[[noreturn]] void refuse_minus_one(const CsvTable& table, const CsvRow& row, std::size_t c,
                                   int trait, std::size_t count) {
  input_error(table.where(row, c) + ": trait " + std::to_string(trait) + " holds the value -1, " +
              "which the library reads as a missing value (" + std::to_string(count) +
              " such value" + (count == 1 ? "" : "s") + " in the table); recode the trait, " +
              "or pass --minus-one-as-missing to treat them as missing");
}

// What one block of columns met: its first error, and its -1 values.
struct ColumnsRead {
  std::exception_ptr failure;
  std::size_t minus_ones = 0;
  const CsvRow* first_minus_one = nullptr;
  std::size_t minus_one_column = 0;
  int minus_one_trait = 0;
};

// Columns read a block at a time, the blocks on the run's threads.
constexpr std::size_t kColumnsPerBlock = 16;

void read_single_columns(const CsvTable& table, const SampleOptions& options,
                         const std::vector<std::size_t>& columns, Samples& s) {
  const auto n = static_cast<std::size_t>(s.n_ind);
  s.data.assign(n * columns.size(), missing_observation);
  const bool dominant = options.kind == ZNA_DOMINANT;
  for (const std::size_t c : columns) s.variable_names.push_back(table.header[c]);
  s.missing_values.assign(columns.size(), 0);
  const auto read_column = [&](std::size_t v, ColumnsRead& read) {
    const std::size_t c = columns[v];
    for (std::size_t k = 0; k < n; ++k) {
      const CsvRow& row = table.rows[k];
      const std::string_view text = row.fields[c];
      if (is_missing_token(text)) {
        ++s.missing_values[v];
        continue;
      }
      const auto value = parse_number(text);
      if (dominant) {
        if (!value || (*value != 0.0 && *value != 1.0)) {
          input_error(table.where(row, c) + ": dominant score '" + std::string(text) +
                      "' is not 0, 1, empty or NA");
        }
      } else {
        if (!value) {
          input_error(table.where(row, c) + ": '" + std::string(text) +
                      "' is not a number, empty or NA");
        }
        if (!std::isfinite(*value)) {
          input_error(table.where(row, c) + ": '" + std::string(text) + "' is not a finite number");
        }
        refuse_overflowing_square(table, row, c, *value, "value");
        if (*value == -1.0) {
          if (read.minus_ones++ == 0) {
            read.first_minus_one = &row;
            read.minus_one_column = c;
            read.minus_one_trait = static_cast<int>(v) + 1;
          }
          ++s.missing_values[v];
          continue;  // stays missing when the user accepted it
        }
      }
      s.data[k + n * v] = *value;
    }
  };
  const std::size_t blocks = (columns.size() + kColumnsPerBlock - 1) / kColumnsPerBlock;
  std::vector<ColumnsRead> reads(blocks);
  in_parallel(blocks, options.threads, [&](std::size_t b) {
    try {
      const std::size_t end = std::min(columns.size(), (b + 1) * kColumnsPerBlock);
      for (std::size_t v = b * kColumnsPerBlock; v < end; ++v) read_column(v, reads[b]);
    } catch (const Failure&) {
      reads[b].failure = std::current_exception();
    }
  });
  // In column order, as one pass over the columns would meet them: the first
  // block's error is the table's first, and -1 values are refused only in a
  // table with no other error, all of them counted.
  std::size_t minus_ones = 0;
  const ColumnsRead* first = nullptr;
  for (const ColumnsRead& read : reads) {
    if (read.failure) std::rethrow_exception(read.failure);
    if (read.minus_ones > 0 && first == nullptr) first = &read;
    minus_ones += read.minus_ones;
  }
  if (minus_ones > 0 && !options.minus_one_as_missing) {
    refuse_minus_one(table, *first->first_minus_one, first->minus_one_column,
                     first->minus_one_trait, minus_ones);
  }
  s.n_col = static_cast<int>(columns.size());
}

void centre_traits(Samples& s) {
  const auto n = static_cast<std::size_t>(s.n_ind);
  for (std::size_t v = 0; v < static_cast<std::size_t>(s.n_col); ++v) {
    double* column = s.data.data() + n * v;
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (column[k] == missing_observation) continue;
      sum += column[k];
      ++count;
    }
    if (count == 0) continue;
    const double mean = sum / static_cast<double>(count);
    for (std::size_t k = 0; k < n; ++k) {
      if (column[k] == missing_observation) continue;
      column[k] -= mean;
      // A centred value may land on exactly -1, the missing code; the
      // nearest double above it keeps the observation.
      if (column[k] == missing_observation) column[k] = std::nextafter(-1.0, 0.0);
    }
  }
}

}  // namespace

Samples read_samples(const CsvTable& table, const SampleOptions& options) {
  const std::vector<std::size_t> columns = data_columns(table, options);
  if (table.rows.empty()) input_error(table.path + ": the table has a header but no rows");
  // Offsets into the library's arrays are formed in 32-bit arithmetic.
  if (table.rows.size() * (columns.size() * 2 + 3) > 2147483647u) {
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
    if (options.centre && options.kind == ZNA_QUANTITATIVE) centre_traits(s);
  }
  return s;
}

}  // namespace zmap
