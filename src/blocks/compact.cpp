// Encoding of the data into their compact forms (see compact.hpp).
#include "blocks/compact.hpp"

#include <cstring>
#include <limits>

#include "blocks/slot_of.hpp"

#if defined(__SSE2__) && !defined(ZONARIS_PORTABLE_LANES)
#  include <emmintrin.h>
#  define ZONARIS_COMPACT_SSE2 1
#endif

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
  return slot_of(c - static_cast<double>(first), n_slots, n_slots);
}

// Bytes of one carrier index: two count up to 65,536 individuals.
int carrier_width(Index n) noexcept { return n <= 0x10000 ? 2 : 4; }

// Lists the carriers of each slot and column of one locus (see LocusCodes):
// a count per list, the starts as running sums, then every individual in
// ascending order onto its list.
template <class Carrier>
void list_carriers(const double* codes, Index n, Index first, Index n_slots, std::uint32_t* starts,
                   Index* lists, Carrier* carriers) noexcept {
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

// Codes taken a step of split_column.
constexpr Index kStep = 8;

// Which of the eight codes c[0 .. 7] equal x, as bits 0 .. 7 (== as the
// summaries compare: -0.0 equals 0.0, NaN equals nothing).
unsigned equal8(const double* c, double x) noexcept {
#if ZONARIS_COMPACT_SSE2
  const __m128d v = _mm_set1_pd(x);
  unsigned bits = 0;
  for (unsigned j = 0; j < 4; ++j) {
    bits |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(c + 2 * j), v)))
            << (2 * j);
  }
  return bits;
#else
  unsigned bits = 0;
  for (unsigned j = 0; j < kStep; ++j) bits |= (c[j] == x ? 1u : 0u) << j;
  return bits;
#endif
}

// For each mask of eight bits, the positions of its set bits in ascending
// order from the first field on (the rest zero), and their count.
struct Packed {
  std::uint16_t offsets[256][kStep];
  std::uint32_t count[256];
  constexpr Packed() : offsets(), count() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned set = 0;
      for (unsigned j = 0; j < kStep; ++j) {
        if ((mask >> j & 1u) != 0) offsets[mask][set++] = static_cast<std::uint16_t>(j);
      }
      count[mask] = set;
    }
  }
};
constexpr Packed kPacked{};

// Entries past a list's end that a step of split_column may write.
constexpr Index kPadding = kStep;

// Writes the eight two-byte carriers k + offsets[mask][j] at `to` (no field
// overflows: each holds k or a carrier's index, both below 65,536).
void store_packed(std::uint16_t* to, unsigned mask, Index k) noexcept {
#if ZONARIS_COMPACT_SSE2
  const __m128i fields = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPacked.offsets[mask]));
  const __m128i carriers = _mm_add_epi16(fields, _mm_set1_epi16(static_cast<short>(k)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), carriers);
#else
  for (Index j = 0; j < kStep; ++j)
    to[j] = static_cast<std::uint16_t>(kPacked.offsets[mask][j] + k);
#endif
}

// One column's codes c[0 .. n - 1] onto the lists of `Slots` slots (at most
// three) in one pass: individual k goes onto the list of the first slot whose
// code equals c[k] (a code equal to an earlier slot's code belongs to that
// slot), onto none when no code does. lists[a] has room for n + kPadding
// entries; lengths[a] receives its length. Each step takes eight codes,
// writes eight entries to every list and moves each list on past its own
// carriers only, so that no branch depends on the codes; two-byte indices go
// as one 16-byte store.
template <std::size_t Slots, class Carrier>
void split_column(const double* c, Index n, const double* code, Carrier* const* lists,
                  std::uint32_t* lengths) noexcept {
  std::uint32_t at[Slots] = {};
  for (Index k = 0; k < n; k += kStep) {
    const double* eight = c + k;
    double rest[kStep];
    if (n - k < kStep) {
      // The last few codes, padded with NaN, which equals nothing.
      for (Index j = 0; j < kStep; ++j) {
        rest[j] = k + j < n ? c[k + j] : std::numeric_limits<double>::quiet_NaN();
      }
      eight = rest;
    }
    unsigned taken = 0;
    for (std::size_t a = 0; a < Slots; ++a) {
      const unsigned mask = equal8(eight, code[a]) & ~taken;
      taken |= mask;
      if constexpr (sizeof(Carrier) == 2) {
        store_packed(lists[a] + at[a], mask, k);
        at[a] += kPacked.count[mask];
      } else {
        for (unsigned j = 0; j < kStep; ++j) {
          lists[a][at[a]] = static_cast<Carrier>(k + j);
          at[a] += mask >> j & 1u;
        }
      }
    }
  }
  for (std::size_t a = 0; a < Slots; ++a) lengths[a] = at[a];
}

// The lists of a locus of up to three slots, whose codes are compared with
// each slot's code (see LocusCodes): each column split onto the slots' lists
// in `scratch` (columns * n_slots lists of n + kPadding entries), which are
// then copied into place in their order.
template <class Carrier>
void list_few_carriers(const double* codes, Index n, const double* code, Index n_slots,
                       Index columns, std::uint32_t* starts, Carrier* carriers,
                       Carrier* scratch) noexcept {
  Carrier* lists[2][3];
  std::uint32_t lengths[2][3];
  for (Index column = 0; column < columns; ++column) {
    for (Index a = 0; a < n_slots; ++a) {
      lists[column][a] = scratch + (n + kPadding) * (3 * column + a);
    }
    const double* c = codes + n * column;
    switch (n_slots) {
      case 0: break;
      case 1: split_column<1>(c, n, code, lists[column], lengths[column]); break;
      case 2: split_column<2>(c, n, code, lists[column], lengths[column]); break;
      default: split_column<3>(c, n, code, lists[column], lengths[column]); break;
    }
  }
  std::uint32_t at = 0;
  starts[0] = 0;
  for (Index a = 0; a < n_slots; ++a) {
    for (Index column = 0; column < columns; ++column) {
      std::memcpy(carriers + at, lists[column][a], lengths[column][a] * sizeof(Carrier));
      at += lengths[column][a];
      starts[columns * a + column + 1] = at;
    }
  }
}

// Room for list_few_carriers's scratch lists, in bytes.
Index few_scratch_bytes(Index n, int width) noexcept { return 6 * (n + kPadding) * width; }

}  // namespace

bool CompactTraits::make(const double* data, Index n, Index n_var) noexcept {
  const Index count = n * n_var;
  values.reset(allocate_doubles(count));
  if (!values) return false;
  double* v = values.get();
  for (Index e = 0; e < count; ++e) v[e] = data[e] == -1.0 ? 0.0 : data[e];
  return true;
}

bool CompactLists::allocate(Index n, Index count, Index carried, Index lists) noexcept {
  n_loci = count;
  const Index width = carrier_width(n);
  carriers.reset(allocate_array<std::uint8_t>(carried * width));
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

void CompactLists::place(Index l, void* at, std::uint32_t* locus_starts, Index n_slots, int columns,
                         int width, Index& row) noexcept {
  if (row > 0 && row + n_slots > kRunRows) row = 0;
  loci[static_cast<std::size_t>(l)] = {at,      locus_starts, static_cast<int>(n_slots),
                                       columns, width,        static_cast<long>(row)};
  row += n_slots;
  if (row > rows_needed) rows_needed = row;
}

bool CompactLists::make_alleles(const double* data, Index n, Index count,
                                const int* n_alleles) noexcept {
  if (!start_alleles(n, count, n_alleles)) return false;
  for (Index l = 0; l < count; ++l) add_alleles(data + 2 * n * l);
  finish_alleles();
  return true;
}

Index CompactLists::locus_bytes(Index n, int n_alleles) noexcept {
  // As start_alleles counts them: the carriers, the starts of the locus's
  // lists and its own, its LocusCodes.
  const Index carried = n_alleles > 0 ? 2 * n : 0;
  return carried * carrier_width(n) +
         (2 * widen(n_alleles) + 1) * static_cast<Index>(sizeof(std::uint32_t)) +
         static_cast<Index>(sizeof(LocusCodes));
}

bool CompactLists::start_alleles(Index n, Index count, const int* n_alleles,
                                 Index first_code) noexcept {
  // A locus without alleles lists no one, so needs no room.
  Index lists = 0;
  Index carried = 0;
  for (Index l = 0; l < count; ++l) {
    lists += 2 * widen(n_alleles[l]);
    if (n_alleles[l] > 0) carried += 2 * n;
  }
  // Each code's list, one locus at a time; the scratch lists of loci of
  // few alleles.
  Building& b = building_;
  b = Building{};
  b.n = n;
  b.n_alleles = n_alleles;
  b.first = first_code;
  b.width = carrier_width(n);
  b.slots.reset(allocate_array<Index>(2 * n));
  b.scratch.reset(allocate_array<std::uint8_t>(few_scratch_bytes(n, b.width)));
  if (!b.slots || !b.scratch || !allocate(n, count, carried, lists)) {
    finish_alleles();
    release();
    return false;
  }
  rows_needed = 0;
  return true;
}

void CompactLists::add_alleles(const double* codes) noexcept {
  Building& b = building_;
  const Index n = b.n;
  const int width = b.width;
  const Index l = b.locus++;
  const Index n_slots = b.n_alleles[l];
  const Index first = b.first;
  std::uint8_t* at = carriers.get() + b.offset;
  std::uint32_t* locus_starts = starts.get() + b.start;
  if (n_slots == 0) {
    locus_starts[0] = 0;  // no list, and no code to read
  } else if (n_slots <= 3) {
    double code[3];
    for (Index a = 0; a < n_slots; ++a) code[a] = static_cast<double>(first + a);
    if (width == 2) {
      list_few_carriers(codes, n, code, n_slots, 2, locus_starts,
                        reinterpret_cast<std::uint16_t*>(at),
                        reinterpret_cast<std::uint16_t*>(b.scratch.get()));
    } else {
      list_few_carriers(codes, n, code, n_slots, 2, locus_starts,
                        reinterpret_cast<std::uint32_t*>(at),
                        reinterpret_cast<std::uint32_t*>(b.scratch.get()));
    }
  } else if (width == 2) {
    list_carriers(codes, n, first, n_slots, locus_starts, b.slots.get(),
                  reinterpret_cast<std::uint16_t*>(at));
  } else {
    list_carriers(codes, n, first, n_slots, locus_starts, b.slots.get(),
                  reinterpret_cast<std::uint32_t*>(at));
  }
  place(l, at, locus_starts, n_slots, 2, width, b.row);
  b.offset += static_cast<Index>(locus_starts[2 * n_slots]) * width;
  b.start += 2 * n_slots + 1;
  b.first += n_slots;
}

void CompactLists::finish_alleles() noexcept { building_ = Building{}; }

bool CompactLists::make_bands(const double* data, Index n, Index count) noexcept {
  const int width = carrier_width(n);
  const OwnedArray<std::uint8_t> scratch(allocate_array<std::uint8_t>(few_scratch_bytes(n, width)));
  if (!scratch || !allocate(n, count, n * count, 2 * count)) {
    release();
    return false;
  }
  // Band absent, then band present.
  const double states[2] = {0.0, 1.0};
  Index offset = 0;
  Index row = 0;
  rows_needed = 0;
  for (Index l = 0; l < n_loci; ++l) {
    std::uint8_t* at = carriers.get() + offset;
    std::uint32_t* locus_starts = starts.get() + 3 * l;
    if (width == 2) {
      list_few_carriers(data + n * l, n, states, 2, 1, locus_starts,
                        reinterpret_cast<std::uint16_t*>(at),
                        reinterpret_cast<std::uint16_t*>(scratch.get()));
    } else {
      list_few_carriers(data + n * l, n, states, 2, 1, locus_starts,
                        reinterpret_cast<std::uint32_t*>(at),
                        reinterpret_cast<std::uint32_t*>(scratch.get()));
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
