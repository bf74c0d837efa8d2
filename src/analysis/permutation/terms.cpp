// Class codes of every individual, fixed once, and the permuted terms of a
// chunk of variables.
#include "analysis/permutation/terms.hpp"

#include <algorithm>

namespace zonaris::analysis::permutation {

namespace {

// The slot of a genotype code, as the codominant summary assigns it: the
// difference from the locus's first code must be a whole number in
// [0, n_slots); every other code (missing 0.0, another locus's code, a
// fraction, NaN) counts for no allele.
std::int32_t slot_of(double code, double first, int n_slots) {
  const double offset = code - first;
  if (!(offset >= 0.0 && offset < static_cast<double>(n_slots))) return -1;
  const auto slot = static_cast<std::int32_t>(offset);
  return static_cast<double>(slot) == offset ? slot : -1;
}

}  // namespace

void Terms::add_group(std::size_t columns, std::size_t variables) {
  const std::size_t first_column = groups_.empty() ? 0 : groups_.back().first_column + groups_.back().columns;
  const std::size_t first_variable =
      groups_.empty() ? 0 : groups_.back().first_variable + groups_.back().variables;
  groups_.push_back({first_column, columns, first_variable, variables});
}

Terms::Terms(const Statistic& s, std::size_t budget)
    : n_(static_cast<std::size_t>(std::max(s.n_ind, 0))) {
  const std::size_t n = n_;
  const auto column = [&](std::size_t c) { return s.data + n * c; };
  // codes_ gets one block of n per column in group order.
  const auto add_column = [&](const double* values, auto&& variable_of) {
    for (std::size_t k = 0; k < n; ++k) codes_.push_back(variable_of(values[k]));
  };

  switch (s.kind) {
    case Kind::quantitative: {
      dense_ = true;
      const std::size_t first = s.single ? static_cast<std::size_t>(s.variable) : 0;
      const std::size_t count = s.single ? 1 : static_cast<std::size_t>(std::max(s.n_var, 0));
      for (std::size_t t = first; t < first + count; ++t) {
        dense_columns_.push_back(column(t));
        add_group(1, 1);
      }
      break;
    }
    case Kind::dominant: {
      if (s.single) {
        const double band = s.band == Band::present ? 1.0 : 0.0;
        add_column(column(static_cast<std::size_t>(s.variable)),
                   [band](double v) { return v == band ? 0 : -1; });
        add_group(1, 1);
      } else {
        combine_ = Combine::pairs;
        for (std::size_t l = 0; l < static_cast<std::size_t>(std::max(s.n_var, 0)); ++l) {
          // -0.0 compares equal to 0.0, as the summary's test does.
          add_column(column(l), [](double v) { return v == 0.0 ? 0 : v == 1.0 ? 1 : -1; });
          add_group(1, 2);
        }
      }
      break;
    }
    case Kind::codominant: {
      if (s.single) {
        const auto allele = static_cast<double>(s.allele);
        const auto matches = [allele](double v) { return v == allele ? 0 : -1; };
        add_column(column(2 * static_cast<std::size_t>(s.variable)), matches);
        add_column(column(2 * static_cast<std::size_t>(s.variable) + 1), matches);
        add_group(2, 1);
      } else {
        const std::size_t loci = s.n_col >= 2 ? static_cast<std::size_t>(s.n_col / 2) : 0;
        long long first = 1;
        for (std::size_t l = 0; l < loci; ++l) {
          const int slots = s.n_alleles[l];
          const auto first_code = static_cast<double>(first);
          const auto slot = [first_code, slots](double v) { return slot_of(v, first_code, slots); };
          add_column(column(2 * l), slot);
          add_column(column(2 * l + 1), slot);
          add_group(2, static_cast<std::size_t>(slots));
          first += slots;
        }
      }
      break;
    }
  }

  if (!dense_) {
    // Codes are relative to their group; make them absolute variables.
    for (const Group& g : groups_) {
      for (std::size_t c = g.first_column; c < g.first_column + g.columns; ++c) {
        for (std::size_t k = 0; k < n; ++k) {
          std::int32_t& code = codes_[c * n + k];
          if (code >= 0) code += static_cast<std::int32_t>(g.first_variable);
        }
      }
    }
    passes_ = groups_.empty() ? 1 : groups_.front().columns;
    // Individual by individual: a permuted location reads its individual's
    // codes of every column of a chunk in one run.
    columns_ = groups_.empty() ? 0 : groups_.back().first_column + groups_.back().columns;
    std::vector<std::int32_t> by_individual(codes_.size());
    for (std::size_t c = 0; c < columns_; ++c) {
      for (std::size_t k = 0; k < n; ++k) by_individual[k * columns_ + c] = codes_[c * n + k];
    }
    codes_.swap(by_individual);
  }
  segments_ = (n + kSegment - 1) / kSegment;
  make_chunks(budget);
}

void Terms::make_chunks(std::size_t budget) {
  chunk_groups_ = {0};
  std::size_t held = 0;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    const std::size_t padded = segments_ * kSegment;
    const std::size_t terms = dense_ ? padded * (2 * sizeof(double) + 1)
                                     : passes_ * padded * group.variables;
    if (held > 0 && held + terms > budget) {
      chunk_groups_.push_back(g);
      held = 0;
    }
    held += terms;
  }
  if (!groups_.empty()) chunk_groups_.push_back(groups_.size());
}

std::size_t Terms::first_variable(std::size_t q) const noexcept {
  const std::size_t g = chunk_groups_[q];
  if (g < groups_.size()) return groups_[g].first_variable;
  return groups_.empty() ? 0 : groups_.back().first_variable + groups_.back().variables;
}

void Terms::build(std::size_t q, const int* source, Chunk& out) const {
  const std::size_t n = n_;
  const std::size_t first = first_variable(q);
  out.variables = first_variable(q + 1) - first;
  if (dense_) {
    out.pairs.resize(segments_ * out.variables * 2 * kSegment);
    out.missing.resize(segments_ * out.variables * kSegment);
    for (std::size_t s = 0; s < segments_; ++s) {
      const std::size_t begin = s * kSegment;
      const std::size_t end = std::min(n, begin + kSegment);
      for (std::size_t v = 0; v < out.variables; ++v) {
        const double* values = dense_columns_[first + v];
        const std::size_t at = slot(out, 0, s, v);
        double* pairs = out.pairs.data() + 2 * kSegment * at;
        std::uint8_t* missing = out.missing.data() + kSegment * at;
        for (std::size_t k = begin; k < end; ++k) {
          const double z = values[source[k]];
          const bool absent = z == -1.0;
          pairs[2 * (k - begin)] = pairs[2 * (k - begin) + 1] = absent ? 0.0 : z;
          missing[k - begin] = absent ? 1 : 0;
        }
      }
    }
    return;
  }
  const std::size_t slots = passes_ * segments_ * out.variables;
  out.offsets.resize(slots * kSegment);
  out.counts.assign(slots, 0);
  if (out.variables == 0) return;
  const std::size_t first_column = groups_[chunk_groups_[q]].first_column;
  const std::size_t end_column = groups_[chunk_groups_[q + 1] - 1].first_column + passes_;
  // Locations outermost, ascending, so every slot receives its locations in
  // order; the columns of one pass innermost, so that consecutive entries go
  // to different slots and their counts do not wait on each other.
  for (std::size_t p = 0; p < passes_; ++p) {
    for (std::size_t s = 0; s < segments_; ++s) {
      const std::size_t begin = s * kSegment;
      const std::size_t end = std::min(n, begin + kSegment);
      std::uint8_t* counts = out.counts.data() + slot(out, p, s, 0);
      std::uint8_t* offsets = out.offsets.data() + kSegment * slot(out, p, s, 0);
      for (std::size_t k = begin; k < end; ++k) {
        const std::int32_t* row = codes_.data() + static_cast<std::size_t>(source[k]) * columns_;
        const auto offset = static_cast<std::uint8_t>(k - begin);
        for (std::size_t c = first_column + p; c < end_column; c += passes_) {
          const std::int32_t v = row[c];
          if (v < 0) continue;
          const std::size_t at = static_cast<std::size_t>(v) - first;
          offsets[kSegment * at + counts[at]++] = offset;
        }
      }
    }
  }
}

}  // namespace zonaris::analysis::permutation
