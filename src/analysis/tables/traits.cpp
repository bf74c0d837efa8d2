// Centring and standardising quantitative traits.
#include <cmath>

#include "analysis/tables/tables.hpp"

namespace zonaris::analysis::tables {

namespace {

constexpr double kMissingCode = -1.0;

// A value moved onto exactly -1 would be read as missing by the core; the
// nearest double above it keeps the observation.
double off_missing_code(double v) { return v == kMissingCode ? std::nextafter(-1.0, 0.0) : v; }

}  // namespace

void centre_traits(double* data, std::size_t n_rows, std::size_t n_columns,
                   bool minus_one_as_missing, bool standardise) {
  for (std::size_t c = 0; c < n_columns; ++c) {
    double* column = data + n_rows * c;
    const auto observed = [&](double v) {
      return !std::isnan(v) && !(minus_one_as_missing && v == kMissingCode);
    };
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < n_rows; ++k) {
      if (!observed(column[k])) continue;
      sum += column[k];
      ++count;
    }
    if (count == 0) {
      if (standardise) refuse_column(c, "the trait has no observed value to standardise");
      continue;
    }
    const double mean = sum / static_cast<double>(count);
    // The observed entries, found before any of them moves onto -1.
    std::vector<bool> seen(n_rows);
    for (std::size_t k = 0; k < n_rows; ++k) seen[k] = observed(column[k]);
    double squares = 0.0;
    for (std::size_t k = 0; k < n_rows; ++k) {
      if (!seen[k]) continue;
      const double centred = column[k] - mean;
      if (standardise) {
        const double square = centred * centred;
        squares += square;
        column[k] = centred;
      } else {
        column[k] = off_missing_code(centred);
      }
    }
    if (!standardise) continue;
    const double sd = count > 1 ? std::sqrt(squares / static_cast<double>(count - 1)) : 0.0;
    if (!(sd > 0.0) || !std::isfinite(sd)) {
      refuse_column(c, "the trait has standard deviation 0 over its observed values, so it "
                       "cannot be standardised");
    }
    for (std::size_t k = 0; k < n_rows; ++k) {
      if (seen[k]) column[k] = off_missing_code(column[k] / sd);
    }
  }
}

}  // namespace zonaris::analysis::tables
