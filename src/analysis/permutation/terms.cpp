// Class codes of every individual, fixed once, and the permuted observations
// of a chunk of variables.
#include "analysis/permutation/terms.hpp"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "analysis/genotypes/loci.hpp"

namespace zonaris::analysis::permutation {

namespace {

// The code of an individual that is on no list of a column: a missing value,
// or a code with no slot.
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// Most kernel output rows (variables) of one chunk: as many as the grid
// drivers' runs of loci take, so that the rows stay in the second-level cache.
constexpr std::size_t kChunkRows = 1024;

// Loci of up to this many slots are listed one pass per list (list_one);
// beyond, passes over every location for each slot would cost more than a
// cursor per slot.
constexpr std::size_t kFewSlots = 3;

std::uint32_t carrier_at(const blocks::LocusCodes& locus, std::uint32_t e) noexcept {
  return locus.width == 2 ? static_cast<const std::uint16_t*>(locus.carriers)[e]
                          : static_cast<const std::uint32_t*>(locus.carriers)[e];
}

// One list of a locus of few slots: every location, in ascending order, is
// written, and the list moves on only past a location whose individual
// carries the slot, so that no branch depends on the codes (slots follow
// each other at random). A write past the list's end lands on the next
// list's first entry, which that list's pass writes again, or on the spare
// entry after the chunk's lists.
template <class Code, class Carrier>
void list_one(const Code* codes, const int* source, std::size_t n, Code slot,
              Carrier* list) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    *list = static_cast<Carrier>(k);
    list += codes[source[k]] == slot ? 1 : 0;
  }
}

// The same for any number of slots, a cursor per slot.
template <class Code, class Carrier>
void list_many(const Code* codes, const int* source, std::size_t n, std::size_t slots,
               Carrier* carriers, std::uint32_t* cursors) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t a = codes[source[k]];
    if (a < slots) carriers[cursors[a]++] = static_cast<Carrier>(k);
  }
}

}  // namespace

void Terms::add_list_group(std::size_t slots, int columns) {
  const std::size_t first_variable =
      groups_.empty() ? 0 : groups_.back().first_variable + groups_.back().variables;
  groups_.push_back({first_variable, slots, columns, codes_.size(), starts_.size()});
  codes_.resize(codes_.size() + static_cast<std::size_t>(columns) * n_, kNoSlot);
  starts_.resize(starts_.size() + static_cast<std::size_t>(columns) * slots + 1, 0);
}

Terms::Terms(const Description& s, std::size_t budget)
    : n_(static_cast<std::size_t>(std::max(s.n_ind, 0))), width_(s.n_ind <= 0x10000 ? 2 : 4) {
  const std::size_t n = n_;
  const auto column = [&](std::size_t c) { return s.data + n * c; };
  // The last group's lists, counted from its codes: list (a, c) at
  // columns * a + c, each column's locations in ascending order.
  const auto count_lists = [&] {
    const Group& g = groups_.back();
    std::uint32_t* starts = starts_.data() + g.starts;
    const auto columns = static_cast<std::size_t>(g.columns);
    for (std::size_t c = 0; c < columns; ++c) {
      const std::uint32_t* codes = codes_.data() + g.codes + c * n;
      for (std::size_t k = 0; k < n; ++k) {
        if (codes[k] != kNoSlot) ++starts[columns * codes[k] + c + 1];
      }
    }
    for (std::size_t e = 0; e < columns * g.variables; ++e) starts[e + 1] += starts[e];
  };
  // A single variable: an individual is on the list where its value is `code`.
  const auto add_single = [&](std::initializer_list<const double*> columns, double code) {
    add_list_group(1, static_cast<int>(columns.size()));
    std::uint32_t* codes = codes_.data() + groups_.back().codes;
    for (const double* values : columns) {
      for (std::size_t k = 0; k < n; ++k) codes[k] = values[k] == code ? 0 : kNoSlot;
      codes += n;
    }
    count_lists();
  };
  // Every locus of the core's compact lists, its codes read back from them,
  // so that a code belongs to the slot the drivers give it.
  const auto add_lists = [&](const blocks::CompactLists& lists) {
    for (Index l = 0; l < lists.n_loci; ++l) {
      const blocks::LocusCodes& locus = lists.loci[static_cast<std::size_t>(l)];
      add_list_group(static_cast<std::size_t>(locus.n_slots), locus.columns);
      std::uint32_t* codes = codes_.data() + groups_.back().codes;
      for (int a = 0; a < locus.n_slots; ++a) {
        for (int c = 0; c < locus.columns; ++c) {
          const std::size_t list =
              static_cast<std::size_t>(locus.columns) * static_cast<std::size_t>(a) +
              static_cast<std::size_t>(c);
          for (std::uint32_t e = locus.starts[list]; e < locus.starts[list + 1]; ++e) {
            codes[static_cast<std::size_t>(c) * n + carrier_at(locus, e)] =
                static_cast<std::uint32_t>(a);
          }
        }
      }
      count_lists();
    }
  };

  switch (s.kind) {
    case Kind::quantitative: {
      dense_ = true;
      const std::size_t first =
          s.selection.single ? static_cast<std::size_t>(s.selection.variable) : 0;
      const std::size_t count =
          s.selection.single ? 1 : static_cast<std::size_t>(std::max(s.n_col, 0));
      for (std::size_t t = first; t < first + count; ++t) {
        dense_columns_.push_back(column(t));
        groups_.push_back({t - first, 1, 1, 0, 0});
      }
      if (count > 0 &&
          !dense_values_.make(column(first), static_cast<Index>(n), static_cast<Index>(count))) {
        throw std::bad_alloc();
      }
      break;
    }
    case Kind::dominant: {
      if (s.selection.single) {
        // -0.0 compares equal to 0.0, as the drivers' test does.
        add_single({column(static_cast<std::size_t>(s.selection.variable))},
                   s.selection.band == Band::present ? 1.0 : 0.0);
        break;
      }
      combine_ = Combine::pairs;
      blocks::CompactLists lists;
      if (n > 0 && s.n_col > 0) {
        if (!lists.make_bands(s.data, static_cast<Index>(n), s.n_col)) throw std::bad_alloc();
        add_lists(lists);
      }
      break;
    }
    case Kind::codominant: {
      if (s.selection.single) {
        const genotypes::HeldLocus locus(s, s.selection.variable);
        add_single({locus.columns(), locus.columns() + n}, static_cast<double>(s.selection.allele));
        break;
      }
      // A slot nobody carries adds a zero magnitude, which leaves a sum
      // started at +0.0 as it was: with no individuals no locus need be listed.
      const int loci = s.n_col >= 2 ? s.n_col / 2 : 0;
      blocks::CompactLists lists;
      if (n > 0 && loci > 0) {
        if (!genotypes::make_allele_lists(lists, s, loci)) throw std::bad_alloc();
        add_lists(lists);
      }
      break;
    }
  }
  // Codes of a byte each where every locus has fewer than 255 slots: a
  // quarter of the bytes to read for each permuted location.
  const bool narrow = std::all_of(groups_.begin(), groups_.end(),
                                  [](const Group& g) { return g.variables < 0xFF; });
  if (!dense_ && narrow) {
    narrow_codes_.resize(codes_.size());
    for (std::size_t e = 0; e < codes_.size(); ++e) {
      narrow_codes_[e] =
          codes_[e] == kNoSlot ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(codes_[e]);
    }
    codes_ = {};
  }
  make_chunks(budget);
}

std::size_t Terms::group_bytes(const Group& g) const noexcept {
  if (dense_) return n_ * sizeof(double);
  const std::size_t entries = starts_[g.starts + static_cast<std::size_t>(g.columns) * g.variables];
  return entries * static_cast<std::size_t>(width_);
}

void Terms::make_chunks(std::size_t budget) {
  chunk_groups_ = {0};
  std::size_t held = 0;
  std::size_t rows = 0;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const std::size_t bytes = group_bytes(groups_[g]);
    const std::size_t variables = groups_[g].variables;
    if (g > chunk_groups_.back() && (held + bytes > budget || rows + variables > kChunkRows)) {
      chunk_groups_.push_back(g);
      held = 0;
      rows = 0;
    }
    held += bytes;
    rows += variables;
    rows_needed_ = std::max(rows_needed_, rows);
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
    out.values.resize(out.variables * n);
    for (std::size_t v = 0; v < out.variables; ++v) {
      const double* values = dense_values_.values.get() + (first + v) * n;
      double* to = out.values.data() + v * n;
      for (std::size_t k = 0; k < n; ++k) to[k] = values[source[k]];
    }
    return;
  }
  const bool narrow = codes_.empty();
  if (width_ == 2 && narrow) {
    build_lists<std::uint16_t>(narrow_codes_.data(), q, source, out);
  } else if (width_ == 2) {
    build_lists<std::uint16_t>(codes_.data(), q, source, out);
  } else if (narrow) {
    build_lists<std::uint32_t>(narrow_codes_.data(), q, source, out);
  } else {
    build_lists<std::uint32_t>(codes_.data(), q, source, out);
  }
}

template <class Carrier, class Code>
void Terms::build_lists(const Code* table, std::size_t q, const int* source, Chunk& out) const {
  const std::size_t n = n_;
  const std::size_t begin = chunk_groups_[q];
  const std::size_t end = chunk_groups_[q + 1];
  std::size_t entries = 0;
  for (std::size_t g = begin; g < end; ++g) entries += group_bytes(groups_[g]) / sizeof(Carrier);
  // One spare entry after the lists takes the last list's writes past its end.
  const std::size_t bytes = (entries + 1) * sizeof(Carrier);
  if (out.carrier_bytes < bytes) {
    out.carrier_bytes = 0;
    out.carriers.reset(allocate_array<std::uint8_t>(static_cast<Index>(bytes)));
    if (!out.carriers) throw std::bad_alloc();
    out.carrier_bytes = bytes;
  }
  auto* carriers = reinterpret_cast<Carrier*>(out.carriers.get());
  out.loci.clear();
  long row = 0;
  for (std::size_t g = begin; g < end; ++g) {
    const Group& group = groups_[g];
    const std::uint32_t* starts = starts_.data() + group.starts;
    const auto columns = static_cast<std::size_t>(group.columns);
    const std::size_t slots = group.variables;
    out.loci.push_back({carriers, starts, static_cast<int>(slots), group.columns, width_, row});
    if (slots <= kFewSlots) {
      // The lists in the order they lie in, so that each pass writes over
      // what the one before wrote past its end.
      for (std::size_t a = 0; a < slots; ++a) {
        for (std::size_t c = 0; c < columns; ++c) {
          list_one(table + group.codes + c * n, source, n, static_cast<Code>(a),
                   carriers + starts[columns * a + c]);
        }
      }
    } else {
      for (std::size_t c = 0; c < columns; ++c) {
        out.cursors.resize(slots);
        for (std::size_t a = 0; a < slots; ++a) out.cursors[a] = starts[columns * a + c];
        list_many(table + group.codes + c * n, source, n, slots, carriers, out.cursors.data());
      }
    }
    carriers += starts[columns * slots];
    row += static_cast<long>(slots);
  }
}

}  // namespace zonaris::analysis::permutation
