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
    : n_(static_cast<std::size_t>(std::max(s.n_ind, 0))), data_(s.data) {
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
    // Codes are relative to their group; make them absolute variables and
    // count each variable's terms.
    const std::size_t variables =
        groups_.empty() ? 0 : groups_.back().first_variable + groups_.back().variables;
    std::vector<std::size_t> count(variables, 0);
    for (const Group& g : groups_) {
      for (std::size_t c = g.first_column; c < g.first_column + g.columns; ++c) {
        for (std::size_t k = 0; k < n; ++k) {
          std::int32_t& code = codes_[c * n + k];
          if (code < 0) continue;
          code += static_cast<std::int32_t>(g.first_variable);
          ++count[static_cast<std::size_t>(code)];
        }
      }
    }
    list_offset_.assign(variables + 1, 0);
    for (std::size_t v = 0; v < variables; ++v) list_offset_[v + 1] = list_offset_[v] + count[v];
    variables_ = variables;
  }
  make_chunks(budget);
}

void Terms::make_chunks(std::size_t budget) {
  chunk_groups_ = {0};
  std::size_t held = 0;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    const std::size_t terms =
        dense_ ? 2 * n_
               : list_offset_[group.first_variable + group.variables] -
                     list_offset_[group.first_variable];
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
  out.first = first_variable(q);
  const std::size_t end = first_variable(q + 1);
  if (dense_) {
    out.pairs.resize(2 * n * (end - out.first));
    out.missing.resize(n * (end - out.first));
    for (std::size_t v = out.first; v < end; ++v) {
      const double* values = dense_columns_[v];
      double* pairs = out.pairs.data() + 2 * n * (v - out.first);
      std::uint8_t* missing = out.missing.data() + n * (v - out.first);
      for (std::size_t k = 0; k < n; ++k) {
        const double z = values[source[k]];
        const bool absent = z == -1.0;
        pairs[2 * k] = pairs[2 * k + 1] = absent ? 0.0 : z;
        missing[k] = absent ? 1 : 0;
      }
    }
    return;
  }
  out.base = list_offset_[out.first];
  out.entries.resize(list_offset_[end] - out.base);
  out.cursor.resize(variables_);
  for (std::size_t v = out.first; v < end; ++v) out.cursor[v] = list_offset_[v] - out.base;
  for (std::size_t g = chunk_groups_[q]; g < chunk_groups_[q + 1]; ++g) {
    const Group& group = groups_[g];
    // Column by column, locations ascending: the order the summary adds in.
    for (std::size_t c = group.first_column; c < group.first_column + group.columns; ++c) {
      const std::int32_t* codes = codes_.data() + c * n;
      for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t v = codes[source[k]];
        if (v >= 0) out.entries[out.cursor[static_cast<std::size_t>(v)]++] = static_cast<std::int32_t>(k);
      }
    }
  }
}

}  // namespace zonaris::analysis::permutation
