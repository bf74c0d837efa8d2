// Values, scores and coordinates read from text.
#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/tables/in_parallel.hpp"
#include "analysis/tables/numbers.hpp"
#include "analysis/tables/tables.hpp"

namespace zonaris::analysis::tables {

namespace {

// The core squares distances and values; past sqrt(DBL_MAX) (about 1.3e154) a
// square is infinite and every value near it meaningless.
void refuse_overflowing_square(std::string_view text, double v, std::size_t row, std::size_t c,
                               const char* what) {
  // Squaring gives infinity for 1e200 and -1e200 alike, so no separate test of the sign is needed.
  if (std::isfinite(v * v)) return;
  refuse_cell(row, c,
              std::string(what) + " " + quoted(text) +
                  " is too large: its square overflows a double (the largest usable magnitude is "
                  "about 1.3e154); rescale the column");
}

// What one block of columns met: its first refusal, and its -1 values.
struct ColumnsRead {
  std::exception_ptr failure;
  std::size_t minus_ones = 0;
  // The place of the first -1 met in the block, meaningful only when minus_ones is above 0.
  std::size_t minus_one_row = 0;
  std::size_t minus_one_column = 0;
};

// Columns read a block at a time, the blocks on the threads.
constexpr std::size_t kColumnsPerBlock = 16;

}  // namespace

// Each block writes only its own columns and its own ColumnsRead, so the threads need no lock. A
// refusal can leave values and missing_counts partly filled.
void read_values(const TextTable& table, const ValueOptions& options, double* values,
                 int* missing_counts) {
  const std::size_t n = table.n_rows;
  const auto read_column = [&](std::size_t c, ColumnsRead& read) {
    int missing = 0;
    double* column = values + n * c;
    for (std::size_t k = 0; k < n; ++k) {
      const std::string_view text = table.cell(k, c);
      // Stored first, so that each continue below leaves the cell as missing.
      column[k] = options.missing;
      if (is_missing_token(text)) {
        ++missing;
        continue;
      }
      const Number number = read_number(text);
      if (options.dominant) {
        // Underflow is refused here rather than taken as score 0, and so are nan and -1; the -1
        // count therefore stays 0 for dominant data.
        if (number.reading != Reading::number || (number.value != 0.0 && number.value != 1.0)) {
          refuse_cell(k, c, "dominant score " + quoted(text) + " is not 0, 1, empty or NA");
        }
      } else {
        if (number.reading == Reading::not_number) {
          refuse_cell(k, c, quoted(text) + " is not a number, empty or NA");
        }
        if (number.reading != Reading::number) {
          refuse_cell(k, c, quoted(text) + " " + reading_problem(number.reading));
        }
        if (!std::isfinite(number.value)) {
          refuse_cell(k, c, quoted(text) + " is not a finite number");
        }
        refuse_overflowing_square(text, number.value, k, c, "value");
        if (number.value == -1.0) {
          // Columns and rows are walked upwards, so the first -1 met is also the block's first in
          // column order.
          if (read.minus_ones++ == 0) {
            read.minus_one_row = k;
            read.minus_one_column = c;
          }
          ++missing;
          continue;  // stays missing when the user accepted it
        }
      }
      column[k] = number.value;
    }
    if (missing_counts != nullptr) missing_counts[c] = missing;
  };
  // Rounded up: 33 columns make 48 / 16 = 3 blocks, the last with a single column.
  const std::size_t blocks = (table.n_columns + kColumnsPerBlock - 1) / kColumnsPerBlock;
  std::vector<ColumnsRead> reads(blocks);
  in_parallel(blocks, options.threads, [&](std::size_t b) {
    try {
      const std::size_t end = std::min(table.n_columns, (b + 1) * kColumnsPerBlock);
      for (std::size_t c = b * kColumnsPerBlock; c < end; ++c) read_column(c, reads[b]);
    } catch (const Refusal&) {
      // Kept in the block's slot instead of reaching in_parallel, which would stop the other
      // blocks and rethrow whichever failure came first in time. The reported cell would then
      // depend on the threads. Other exceptions do go through in_parallel.
      reads[b].failure = std::current_exception();
    }
  });
  // In column order, as one pass over the columns would meet them.
  std::size_t minus_ones = 0;
  const ColumnsRead* first = nullptr;
  for (const ColumnsRead& read : reads) {
    // Blocks are in column order and each stopped at its first refusal, so the first one stored is
    // the table's first. It also goes ahead of the -1 refusal below, even when the -1 stands in an
    // earlier column.
    if (read.failure) std::rethrow_exception(read.failure);
    if (read.minus_ones > 0 && first == nullptr) first = &read;
    minus_ones += read.minus_ones;
  }
  // The count covers the whole table, which is why this waits until all blocks are merged; first
  // is set whenever the count is above 0.
  if (minus_ones > 0 && !options.minus_one_as_missing) {
    refuse_cell(first->minus_one_row, first->minus_one_column,
                "trait " + std::to_string(first->minus_one_column + 1) +
                    " holds the value -1, which the library reads as a missing value (" +
                    std::to_string(minus_ones) + " such value" + (minus_ones == 1 ? "" : "s") +
                    " in the table); recode the trait, or pass {--minus-one-as-missing} to treat "
                    "them as missing");
  }
}

// Cells are checked row by row, x before y, so the refusal reported is the first in row order,
// unlike in read_values.
void read_coordinates(const TextTable& table, double* coords) {
  const std::size_t n = table.n_rows;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t c = 0; c < 2; ++c) {
      const std::string_view text = table.cell(k, c);
      const Number number = read_number(text);
      // Empty and NA cells need no test of their own: they do not read as numbers and end up here,
      // where the message adds that coordinates cannot be missing.
      if (number.reading == Reading::not_number) {
        refuse_cell(k, c,
                    "coordinate " + quoted(text) + " is not a number" +
                        (is_missing_token(text) ? " (coordinates cannot be missing)" : ""));
      }
      if (number.reading != Reading::number) {
        refuse_cell(k, c, "coordinate " + quoted(text) + " " + reading_problem(number.reading));
      }
      if (!std::isfinite(number.value)) {
        refuse_cell(k, c, "coordinate " + quoted(text) + " is not finite");
      }
      refuse_overflowing_square(text, number.value, k, c, "coordinate");
      // Column-major, all x before all y: with 3 rows, the y of row 1 goes to index 4.
      coords[k + n * c] = number.value;
    }
  }
}

}  // namespace zonaris::analysis::tables
