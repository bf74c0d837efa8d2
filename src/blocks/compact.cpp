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

int width_of(Index n_slots) noexcept {
  if (n_slots <= 0xff) return 1;
  if (n_slots <= 0xffff) return 2;
  return 4;
}

template <class Code>
void encode(const double* codes, Index count, Index first, Index n_slots, void* out) noexcept {
  Code* c = static_cast<Code*>(out);
  for (Index k = 0; k < count; ++k) c[k] = static_cast<Code>(slot(codes[k], first, n_slots));
}

// The same for loci of one or two slots, without a branch per code.
void encode_few(const double* codes, Index count, Index first, Index n_slots,
                std::uint8_t* out) noexcept {
  const double code_0 = static_cast<double>(first);
  const double code_1 = n_slots == 2 ? static_cast<double>(first + 1) : code_0;
  const auto spare = static_cast<std::uint8_t>(n_slots);
  for (Index k = 0; k < count; ++k) {
    const double c = codes[k];
    const std::uint8_t s = c == code_1 ? std::uint8_t{1} : spare;
    out[k] = c == code_0 ? std::uint8_t{0} : s;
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

bool CompactBands::make(const double* data, Index n, Index n_loci) noexcept {
  const Index count = n * n_loci;
  codes.reset(allocate_array<std::uint8_t>(count));
  if (!codes) return false;
  std::uint8_t* c = codes.get();
  // 2 - 2 [d is 0] - [d is 1], written without a branch so that it vectorises.
  for (Index e = 0; e < count; ++e) {
    c[e] = static_cast<std::uint8_t>(2 - 2 * int{data[e] == 0.0} - int{data[e] == 1.0});
  }
  return true;
}

bool CompactAlleles::make(const double* data, Index n, Index count, const int* n_alleles) noexcept {
  n_loci = count;
  Index total_bytes = 0;
  for (Index l = 0; l < n_loci; ++l) total_bytes += 2 * n * width_of(n_alleles[l]);
  bytes.reset(allocate_array<std::uint8_t>(total_bytes));
  loci.reset(allocate_array<LocusCodes>(n_loci));
  if (!bytes || !loci) {
    bytes.reset();
    loci.reset();
    return false;
  }
  Index first = 1;
  Index offset = 0;
  Index row = 0;
  rows_needed = 0;
  for (Index l = 0; l < n_loci; ++l) {
    const Index n_slots = n_alleles[l];
    const int width = width_of(n_slots);
    if (row > 0 && row + n_slots + 1 > kRunRows) row = 0;
    void* at = bytes.get() + offset;
    loci[static_cast<std::size_t>(l)] = {at, static_cast<int>(n_slots), width, static_cast<long>(row)};
    const double* codes = data + 2 * n * l;
    switch (width) {
      case 1:
        if (n_slots == 1 || n_slots == 2) {
          encode_few(codes, 2 * n, first, n_slots, static_cast<std::uint8_t*>(at));
        } else {
          encode<std::uint8_t>(codes, 2 * n, first, n_slots, at);
        }
        break;
      case 2: encode<std::uint16_t>(codes, 2 * n, first, n_slots, at); break;
      default: encode<std::uint32_t>(codes, 2 * n, first, n_slots, at); break;
    }
    offset += 2 * n * width;
    row += n_slots + 1;
    if (row > rows_needed) rows_needed = row;
    first += n_slots;
  }
  return true;
}

Index CompactAlleles::run_end(Index start) const noexcept {
  Index l = start + 1;
  while (l < n_loci && loci[static_cast<std::size_t>(l)].out != 0) ++l;
  return l;
}

}  // namespace zonaris::blocks
