/*
 * Stores allele numbers as bytes until a locus has too many for them, then as 32-bit words, and
 * shows either form to the library.
 */
#include "input/genotype_codes.hpp"

namespace zmap {

void GenotypeCodes::append_locus(const std::uint32_t* numbers, std::size_t count, int n_alleles) {
  // The switch is for good: earlier bytes are widened into words, and later loci with few alleles
  // go there too.
  if (words.empty() && n_alleles >= 255) words.assign(bytes.begin(), bytes.end());
  if (!words.empty()) {
    bytes = std::vector<std::uint8_t>();
    words.insert(words.end(), numbers, numbers + count);
    return;
  }
  const std::size_t first = bytes.size();
  bytes.resize(first + count);
  for (std::size_t e = 0; e < count; ++e) bytes[first + e] = static_cast<std::uint8_t>(numbers[e]);
}

const zna_genotypes* GenotypeCodes::view(int n_ind, const std::vector<int>& n_alleles) const {
  // The view borrows the vectors' memory, so it must be asked for again after append_locus.
  zna_genotypes_defaults(&view_);
  view_.layout = words.empty() ? ZNA_GENOTYPES_BYTES : ZNA_GENOTYPES_WORDS;
  view_.n_ind = n_ind;
  view_.n_loci = static_cast<std::int64_t>(n_alleles.size());
  view_.codes = words.empty() ? static_cast<const void*>(bytes.data())
                              : static_cast<const void*>(words.data());
  view_.n_alleles = n_alleles.data();
  return &view_;
}

}  // namespace zmap
