/*
 * Reads compact genotypes of four layouts as the doubles the core expects: 0 for a missing copy,
 * otherwise an allele code that runs on from locus to locus. The constructor does the refusing: it
 * settles the strides, then each locus's allele count, then the first code of each locus, and
 * checks byte and word codes last. columns and code afterwards decode from those tables without
 * further checks. Bed and dosage data share one path, through two-bit genotypes and the allele
 * numbers found while counting. The codes stay in the caller's buffer, which must outlive the
 * Panel unchanged.
 */
#include "analysis/genotypes/panel.hpp"

#include <climits>
#include <string>

#include "analysis/refusal.hpp"

namespace zonaris::analysis::genotypes {

namespace {

[[noreturn]] void refuse(int status, const std::string& message, long long index = -1,
                         long long row = -1, long long column = -1) {
  throw Refusal(status, "genotypes", "genotypes: " + message, index, row, column);
}

// The largest allele number a code of this type holds (BYTES: 255 and more
// need words, so that 0xFF stays free as the permutation test's no-slot code).
template <class Code>
constexpr Index kMostAlleles = sizeof(Code) == 1 ? 254 : INT_MAX;

// The first code of each locus beyond its allele count, refused at the
// individual and the column (2 l + copy) of the double form.
template <class Code>
void check_codes(const Code* codes, Index n, Index loci, Index stride, const int* n_alleles) {
  for (Index l = 0; l < loci; ++l) {
    const Code* c = codes + l * stride;
    // The counts have been held to kMostAlleles before this runs, so the cast loses nothing.
    const auto most = static_cast<Code>(n_alleles[l]);
    Code largest = 0;
    for (Index e = 0; e < 2 * n; ++e) largest = c[e] > largest ? c[e] : largest;
    if (largest <= most) continue;
    for (Index e = 0; e < 2 * n; ++e) {
      if (c[e] <= most) continue;
      refuse(ZNA_ERR_DATA,
             "allele " + std::to_string(c[e]) + " at locus " + std::to_string(l) + ", individual " +
                 std::to_string(e % n) + ", copy " + std::to_string(e / n) + " (0-based), of " +
                 std::to_string(n_alleles[l]) + " alleles",
             l, e % n, 2 * l + e / n);
    }
  }
}

template <class Code>
void decode(const Code* c, Index n, Index first_code, double* out) noexcept {
  const double before = static_cast<double>(first_code - 1);
  // A code of 0 stays 0 rather than becoming the last code of the locus before. With first_code 4,
  // allele 2 becomes 5.
  for (Index e = 0; e < 2 * n; ++e) out[e] = c[e] == 0 ? 0.0 : before + c[e];
}

}  // namespace

Panel::Panel(const zna_genotypes& g, int n_ind) : g_(g), n_(n_ind), loci_(g.n_loci) {
  const bool bed = g.layout == ZNA_GENOTYPES_BED2;
  const bool dosage = g.layout == ZNA_GENOTYPES_DOSAGE;
  if (g.layout != ZNA_GENOTYPES_BYTES && g.layout != ZNA_GENOTYPES_WORDS && !bed && !dosage) {
    refuse(ZNA_ERR_ARGUMENT,
           "layout is not one of ZNA_GENOTYPES_BYTES, ZNA_GENOTYPES_WORDS, ZNA_GENOTYPES_BED2, "
           "ZNA_GENOTYPES_DOSAGE");
  }
  if (g.n_ind != n_ind) {
    refuse(ZNA_ERR_ARGUMENT,
           "n_ind is " + std::to_string(g.n_ind) + ", the samples' " + std::to_string(n_ind));
  }
  // The core counts genotype columns, two per locus, in an int.
  if (g.n_loci < 1 || g.n_loci > INT_MAX / 2) {
    refuse(ZNA_ERR_ARGUMENT, "n_loci must be 1 .. " + std::to_string(INT_MAX / 2) + ", not " +
                                 std::to_string(g.n_loci));
  }
  if (g.codes == nullptr) refuse(ZNA_ERR_ARGUMENT, "codes is NULL");
  // In the layout's own units: for 5 individuals, 2 bytes of bed, 5 dosages, or 10 codes. A word
  // layout's stride therefore counts words, not bytes.
  const Index packed = bed ? (n_ + 3) / 4 : dosage ? n_ : 2 * n_;
  stride_ = g.stride == 0 ? packed : g.stride;
  if (dosage) {
    // A host's matrix in either order: its two strides say which.
    individual_stride_ = g.individual_stride == 0 ? 1 : g.individual_stride;
    // No comparison with packed here, since loci may be interleaved: with 3 loci stored individual
    // by individual, stride is 1 and individual_stride 3, and locus 1 of individual 2 lies at 1 +
    // 2 x 3 = 7.
    if (stride_ < 1 || individual_stride_ < 1) {
      refuse(ZNA_ERR_ARGUMENT, "stride and individual_stride must be >= 1 (or 0, the defaults)");
    }
  } else if (stride_ < packed) {
    refuse(ZNA_ERR_ARGUMENT, "stride " + std::to_string(g.stride) + " is below a locus's " +
                                 std::to_string(packed) + (bed ? " bytes" : " codes"));
  }
  if (bed || dosage) {
    if (g.n_alleles != nullptr) {
      refuse(ZNA_ERR_ARGUMENT, std::string("n_alleles must be NULL for ") +
                                   (bed ? "ZNA_GENOTYPES_BED2" : "ZNA_GENOTYPES_DOSAGE") +
                                   ", whose loci's alleles are those their genotypes carry");
    }
    if (bed) {
      count_bed_alleles();
    } else {
      count_dosage_alleles();
    }
    // Points into counted_, which must not be resized from here on.
    n_alleles_ = counted_.data();
  } else {
    if (g.n_alleles == nullptr) refuse(ZNA_ERR_ARGUMENT, "n_alleles is NULL");
    n_alleles_ = g.n_alleles;
    const Index most =
        g.layout == ZNA_GENOTYPES_BYTES ? kMostAlleles<std::uint8_t> : kMostAlleles<std::uint32_t>;
    for (Index l = 0; l < loci_; ++l) {
      if (n_alleles_[l] >= 0 && n_alleles_[l] <= most) continue;
      throw Refusal(ZNA_ERR_ARGUMENT, "n_alleles",
                    "n_alleles: locus " + std::to_string(l) + " has " +
                        std::to_string(n_alleles_[l]) + " alleles" +
                        (n_alleles_[l] < 0 ? ""
                                           : "; a byte holds at most 254: use "
                                             "ZNA_GENOTYPES_WORDS"),
                    l);
    }
  }
  first_code_.resize(static_cast<std::size_t>(loci_));
  Index code = 1;
  for (Index l = 0; l < loci_; ++l) {
    // Codes start at 1 because 0 is missing: counts of 2, 0 and 3 give first codes 1, 3 and 3, and
    // a total of 5.
    first_code_[static_cast<std::size_t>(l)] = code;
    code += n_alleles_[l];
    if (code - 1 > INT_MAX) refuse(ZNA_ERR_ARGUMENT, "more than INT_MAX alleles in all");
  }
  total_ = static_cast<int>(code - 1);
  // Bed and dosage need no such pass: two bits have no out-of-range value, and bad dosages were
  // refused while being counted.
  if (g.layout == ZNA_GENOTYPES_BYTES) {
    check_codes(static_cast<const std::uint8_t*>(g.codes), n_, loci_, stride_, n_alleles_);
  } else if (g.layout == ZNA_GENOTYPES_WORDS) {
    check_codes(static_cast<const std::uint32_t*>(g.codes), n_, loci_, stride_, n_alleles_);
  }
}

// The carried alleles numbered in index order, A2 first, as zonaris-map's
// genotype coder numbers a bed's.
void Panel::number_alleles(Index l, bool a2, bool a1) noexcept {
  // Numbers within the locus start at 1, and 0 marks an allele nobody carries. With both carried
  // A2 is 1 and A1 is 2; with A1 alone A1 is 1 and the count is 1.
  const int a2_number = a2 ? 1 : 0;
  const int a1_number = a1 ? a2_number + 1 : 0;
  bed_numbers_[2 * static_cast<std::size_t>(l)] = static_cast<std::uint8_t>(a2_number);
  bed_numbers_[2 * static_cast<std::size_t>(l) + 1] = static_cast<std::uint8_t>(a1_number);
  counted_[static_cast<std::size_t>(l)] = a2_number + (a1 ? 1 : 0);
}

// A2 is carried where a genotype's high bit is set (10, 11), A1 where its low
// bit is clear (00, 10); the missing 01 carries neither. The padding bits of
// a locus's last byte are left out.
void Panel::count_bed_alleles() {
  const auto* bytes = static_cast<const std::uint8_t*>(g_.codes);
  const Index full = n_ / 4;
  const unsigned rest = static_cast<unsigned>(n_ % 4);
  // Individuals fill a byte from its low bits: with 6 individuals rest is 2 and the mask 0x0F
  // keeps the first two genotypes. Padding of 00 would otherwise count as A1.
  const unsigned rest_mask = (1u << (2 * rest)) - 1u;
  counted_.resize(static_cast<std::size_t>(loci_));
  bed_numbers_.resize(2 * static_cast<std::size_t>(loci_));
  for (Index l = 0; l < loci_; ++l) {
    const std::uint8_t* b = bytes + l * stride_;
    unsigned high = 0;
    unsigned low_clear = 0;
    // The masks test four genotypes at once: 0xAA picks the high bits, 0x55 the low ones. For byte
    // 0x0E (10, 11, 00, 00) both high and low_clear end up nonzero.
    for (Index e = 0; e < full; ++e) {
      high |= b[e] & 0xAAu;
      low_clear |= ~b[e] & 0x55u;
    }
    // Without a remainder b[full] lies past the locus's packed bytes, so it must not be read.
    if (rest != 0) {
      high |= b[full] & 0xAAu & rest_mask;
      low_clear |= ~b[full] & 0x55u & rest_mask;
    }
    number_alleles(l, high != 0, low_clear != 0);
  }
}

namespace {

// A dosage's bed genotype (0: 00, 1: 10, 2: 11, missing: 01), or 4 for a
// byte that is none of them.
constexpr unsigned kNotDosage = 4;
unsigned dosage_bits(std::uint8_t dosage) noexcept {
  switch (dosage) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3:
    case 0xFF: return 1;
    default: return kNotDosage;
  }
}

}  // namespace

std::uint8_t Panel::dosage(Index l, Index k) const noexcept {
  return static_cast<const std::uint8_t*>(g_.codes)[l * stride_ + k * individual_stride_];
}

// As for a bed, with each dosage refused unless it is a count or missing.
void Panel::count_dosage_alleles() {
  counted_.resize(static_cast<std::size_t>(loci_));
  bed_numbers_.resize(2 * static_cast<std::size_t>(loci_));
  for (Index l = 0; l < loci_; ++l) {
    bool a2 = false;
    bool a1 = false;
    for (Index k = 0; k < n_; ++k) {
      const unsigned bits = dosage_bits(dosage(l, k));
      // Must come before the bit tests: kNotDosage has both low bits clear and would be taken as a
      // carrier of A1.
      if (bits == kNotDosage) {
        refuse(ZNA_ERR_DATA,
               "dosage " + std::to_string(dosage(l, k)) + " at locus " + std::to_string(l) +
                   ", individual " + std::to_string(k) +
                   " (0-based) is not 0, 1 or 2 copies of A2, nor missing (3, or -1 as int8)",
               l, k, l);
      }
      a2 = a2 || (bits & 2u) != 0;
      a1 = a1 || (bits & 1u) == 0;
    }
    number_alleles(l, a2, a1);
  }
}

// Turns a two-bit genotype into two running codes. With a first code of 4 and both alleles
// carried, A2 is 4 and A1 is 5, so bits 10 give 4 and 5. An allele numbered 0 yields a meaningless
// code here, yet no genotype at that locus has it.
void Panel::bed_pair(Index l, unsigned bits, double pair[2]) const noexcept {
  const double before = static_cast<double>(first_code_[static_cast<std::size_t>(l)] - 1);
  const std::uint8_t* numbers = bed_numbers_.data() + 2 * l;
  const double a2 = before + numbers[0];
  const double a1 = before + numbers[1];
  switch (bits) {
    case 0:
      pair[0] = a1;
      pair[1] = a1;
      break;
    case 1:
      pair[0] = 0.0;
      pair[1] = 0.0;
      break;
    case 2:
      pair[0] = a2;
      pair[1] = a1;
      break;
    default:
      pair[0] = a2;
      pair[1] = a2;
      break;
  }
}

void Panel::columns(Index l, double* out) const noexcept {
  const Index first = first_code_[static_cast<std::size_t>(l)];
  switch (g_.layout) {
    case ZNA_GENOTYPES_BYTES:
      decode(static_cast<const std::uint8_t*>(g_.codes) + l * stride_, n_, first, out);
      return;
    case ZNA_GENOTYPES_WORDS:
      decode(static_cast<const std::uint32_t*>(g_.codes) + l * stride_, n_, first, out);
      return;
    default: {
      double pairs[4][2];
      for (unsigned bits = 0; bits < 4; ++bits) bed_pair(l, bits, pairs[bits]);
      for (Index k = 0; k < n_; ++k) {
        const unsigned bits = genotype_bits(l, k);
        out[k] = pairs[bits][0];
        out[n_ + k] = pairs[bits][1];
      }
    }
  }
}

// For a dosage the result stays within 0 to 3 because the constructor has refused other bytes;
// columns uses it as an index into four pairs.
unsigned Panel::genotype_bits(Index l, Index k) const noexcept {
  if (g_.layout == ZNA_GENOTYPES_DOSAGE) return dosage_bits(dosage(l, k));
  const std::uint8_t byte = static_cast<const std::uint8_t*>(g_.codes)[l * stride_ + k / 4];
  // Individual 6 is in byte 1 of the locus, at bits 4 and 5.
  return (byte >> (2 * (k % 4))) & 3u;
}

// Gives one element of what columns writes, so the two must decode alike. copy must be 0 or 1; in
// byte and word layouts the second copy starts n_ codes after the first.
double Panel::code(Index l, int copy, Index k) const noexcept {
  const double before = static_cast<double>(first_code_[static_cast<std::size_t>(l)] - 1);
  switch (g_.layout) {
    case ZNA_GENOTYPES_BYTES: {
      const std::uint8_t c =
          static_cast<const std::uint8_t*>(g_.codes)[l * stride_ + copy * n_ + k];
      return c == 0 ? 0.0 : before + c;
    }
    case ZNA_GENOTYPES_WORDS: {
      const std::uint32_t c =
          static_cast<const std::uint32_t*>(g_.codes)[l * stride_ + copy * n_ + k];
      return c == 0 ? 0.0 : before + c;
    }
    default: {
      double pair[2];
      bed_pair(l, genotype_bits(l, k), pair);
      return pair[copy];
    }
  }
}

}  // namespace zonaris::analysis::genotypes
