// Encoding of the data into their compact forms (see compact.hpp).
#include "blocks/compact.hpp"


#include "systemic/slot_of.hpp"

namespace zonaris::blocks {

namespace {

// Accumulator rows a run of loci may take: enough loci per run that the calls
// stay few, few enough that the rows stay in the second-level cache.
constexpr Index kRunRows = 1024;

// The slot of code c at a locus whose slot 0 is code `first`, or n_slots when
// it has none, decided exactly as the summary decides it: loci of up to three
// alleles compare with each slot's code, larger ones take the difference (the
// two agree except where first is beyond 2^53 and codes round).
Index slot(double c, Index first, Index n_slots) noexcept {
  if (n_slots <= 3) {
    for (Index a = 0; a < n_slots; ++a) {
      if (c == static_cast<double>(first + a)) return a;
    }
    return n_slots;
  }
  return systemic::slot_of(c - static_cast<double>(first), n_slots, n_slots);
}

// Bytes of one carrier index: two count up to 65,536 individuals.
int carrier_width(Index n) noexcept { return n <= 0x10000 ? 2 : 4; }

// Lists the carriers of each slot and column of one locus (see LocusCodes):
// a count per list, the starts as running sums, then every individual in
// ascending order onto its list.
template <class Carrier>
void list_carriers(const double* codes, Index n, Index first, Index n_slots,
                   std::uint32_t* starts, Index* lists, Carrier* carriers) noexcept {
  const Index n_lists = 2 * n_slots;
  for (Index e = 0; e <= n_lists; ++e) starts[e] = 0;
  for (Index column = 0; column < 2; ++column) {
    for (Index k = 0; k < n; ++k) {
      const Index e = k + n * column;
      const Index a = slot(codes[e], first, n_slots);
      lists[e] = a < n_slots ? 2 * a + column : n_lists;
      if (lists[e] < n_lists) ++starts[lists[e] + 1];
    }
  }
  for (Index e = 0; e < n_lists; ++e) starts[e + 1] += starts[e];
  // starts[i] moves along list i as it fills, ending where list i + 1 begins;
  // the starts are then shifted back one list.
  for (Index column = 0; column < 2; ++column) {
    for (Index k = 0; k < n; ++k) {
      const Index list = lists[k + n * column];
      if (list < n_lists) carriers[starts[list]++] = static_cast<Carrier>(k);
    }
  }
  for (Index e = n_lists; e > 0; --e) starts[e] = starts[e - 1];
  starts[0] = 0;
}

// The same for loci of up to three slots, whose codes are compared with each
// slot's code: one pass per list, in the lists' order, that writes every
// individual and moves on only past a carrier, so that no branch depends on
// the codes. A write past a list's end lands on the next list's first entry,
// which that list's pass writes again, or on the padding entry after the
// last list.
template <class Carrier>
void list_few_carriers(const double* codes, Index n, Index first, Index n_slots,
                       std::uint32_t* starts, Carrier* carriers) noexcept {
  double code[3];
  for (Index a = 0; a < n_slots; ++a) code[a] = static_cast<double>(first + a);
  std::uint32_t at = 0;
  starts[0] = 0;
  for (Index a = 0; a < n_slots; ++a) {
    for (Index column = 0; column < 2; ++column) {
      const double* c = codes + n * column;
      for (Index k = 0; k < n; ++k) {
        // A code equal to an earlier slot's code belongs to that slot.
        bool carries = c[k] == code[a];
        for (Index b = 0; b < a; ++b) carries &= !(c[k] == code[b]);
        carriers[at] = static_cast<Carrier>(k);
        at += carries ? 1u : 0u;
      }
      starts[2 * a + column + 1] = at;
    }
  }
}

}  // namespace

bool CompactTraits::make(const double* data, Index n, Index n_var) noexcept {
  const Index count = n * n_var;
  values.reset(allocate_doubles(count));
  if (!values) return false;
  double* v = values.get();
  for (Index e = 0; e < count; ++e) v[e] = data[e] == -1.0 ? 0.0 : data[e];
  return true;
}

bool CompactLists::allocate(Index n, Index count, Index columns, Index lists) noexcept {
  n_loci = count;
  const Index width = carrier_width(n);
  // One padding entry after the last list (see list_few_carriers).
  carriers.reset(allocate_array<std::uint8_t>((columns * n * n_loci + 1) * width));
  starts.reset(allocate_array<std::uint32_t>(lists + n_loci));
  loci.reset(allocate_array<LocusCodes>(n_loci));
  if (carriers && starts && loci) return true;
  release();
  return false;
}

void CompactLists::release() noexcept {
  carriers.reset();
  starts.reset();
  loci.reset();
}

void CompactLists::place(Index l, void* at, std::uint32_t* locus_starts, Index n_slots,
                         int columns, int width, Index& row) noexcept {
  if (row > 0 && row + n_slots > kRunRows) row = 0;
  loci[static_cast<std::size_t>(l)] = {at, locus_starts, static_cast<int>(n_slots), columns,
                                       width, static_cast<long>(row)};
  row += n_slots;
  if (row > rows_needed) rows_needed = row;
}

bool CompactLists::make_alleles(const double* data, Index n, Index count,
                                const int* n_alleles) noexcept {
  Index lists = 0;
  for (Index l = 0; l < count; ++l) lists += 2 * widen(n_alleles[l]);
  // Each code's list, one locus at a time.
  const OwnedArray<Index> slots(allocate_array<Index>(2 * n));
  if (!slots || !allocate(n, count, 2, lists)) {
    release();
    return false;
  }
  const int width = carrier_width(n);
  Index first = 1;
  Index offset = 0;  // bytes of carriers so far
  Index start = 0;
  Index row = 0;
  rows_needed = 0;
  for (Index l = 0; l < n_loci; ++l) {
    const Index n_slots = n_alleles[l];
    std::uint8_t* at = carriers.get() + offset;
    std::uint32_t* locus_starts = starts.get() + start;
    const double* codes = data + 2 * n * l;
    if (n_slots <= 3 && width == 2) {
      list_few_carriers(codes, n, first, n_slots, locus_starts,
                        reinterpret_cast<std::uint16_t*>(at));
    } else if (n_slots <= 3) {
      list_few_carriers(codes, n, first, n_slots, locus_starts,
                        reinterpret_cast<std::uint32_t*>(at));
    } else if (width == 2) {
      list_carriers(codes, n, first, n_slots, locus_starts, slots.get(),
                    reinterpret_cast<std::uint16_t*>(at));
    } else {
      list_carriers(codes, n, first, n_slots, locus_starts, slots.get(),
                    reinterpret_cast<std::uint32_t*>(at));
    }
    place(l, at, locus_starts, n_slots, 2, width, row);
    offset += static_cast<Index>(locus_starts[2 * n_slots]) * width;
    start += 2 * n_slots + 1;
    first += n_slots;
  }
  return true;
}

namespace {

// Band absent, then band present, of one locus's scores, written as
// list_few_carriers writes its lists.
template <class Carrier>
void list_bands(const double* scores, Index n, std::uint32_t* starts, Carrier* carriers) noexcept {
  std::uint32_t at = 0;
  starts[0] = 0;
  const double states[2] = {0.0, 1.0};
  for (Index a = 0; a < 2; ++a) {
    for (Index k = 0; k < n; ++k) {
      carriers[at] = static_cast<Carrier>(k);
      at += scores[k] == states[a] ? 1u : 0u;
    }
    starts[a + 1] = at;
  }
}

}  // namespace

bool CompactLists::make_bands(const double* data, Index n, Index count) noexcept {
  if (!allocate(n, count, 1, 2 * count)) return false;
  const int width = carrier_width(n);
  Index offset = 0;
  Index row = 0;
  rows_needed = 0;
  for (Index l = 0; l < n_loci; ++l) {
    std::uint8_t* at = carriers.get() + offset;
    std::uint32_t* locus_starts = starts.get() + 3 * l;
    if (width == 2) {
      list_bands(data + n * l, n, locus_starts, reinterpret_cast<std::uint16_t*>(at));
    } else {
      list_bands(data + n * l, n, locus_starts, reinterpret_cast<std::uint32_t*>(at));
    }
    place(l, at, locus_starts, 2, 1, width, row);
    offset += static_cast<Index>(locus_starts[2]) * width;
  }
  return true;
}

Index CompactLists::run_end(Index start) const noexcept {
  Index l = start + 1;
  while (l < n_loci && loci[static_cast<std::size_t>(l)].out != 0) ++l;
  return l;
}

}  // namespace zonaris::blocks
