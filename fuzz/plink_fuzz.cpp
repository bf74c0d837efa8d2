// The PLINK reader on an arbitrary fileset. The input holds the bim text and
// the fam text, each ended by a backslash and one other character (a
// doubled backslash stands for one), then the bytes of the bed. A bed the
// reader takes (through the library's bed reader, zna_bed_wrap) then goes to
// the library in its own 2-bit form, whose allele numbers must be those the
// reader's coder wrote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/plink_reader.hpp"
#include "support/reader_checks.hpp"

namespace {

// The bed the reader took, handed to the library as it is (2 bits a
// genotype), numbers each locus's alleles as the reader and its coder did:
// the loci with a called allele are the coded ones, with their counts and
// every allele copy's number.
void expect_bed_codes_alike(const std::string& bed, const zmap::Samples& coded) {
  using zonaris::fuzz::expect;
  const auto n = static_cast<std::size_t>(coded.n_ind);
  const std::size_t per_locus = (n + 3) / 4;
  const std::size_t loci = (bed.size() - 3) / per_locus;
  // The library's own reader of the bytes, as the reader used it.
  zna_bed* bed_file = nullptr;
  zna_error opened;
  expect(zna_bed_wrap(bed.data(), bed.size(), "f.bed", coded.n_ind, static_cast<std::int64_t>(loci),
                      &bed_file, &opened) == ZNA_OK,
         "the library's bed reader refuses a bed the reader read");
  const zna_genotypes& g = *zna_bed_genotypes(bed_file);
  expect(g.layout == ZNA_GENOTYPES_BED2 && g.codes == bed.data() + 3 &&
             g.stride == static_cast<std::int64_t>(per_locus),
         "the library's bed view is not the file's bytes");
  std::vector<int> numbers(2 * loci);
  zna_error error;
  expect(zna_genotypes_numbers(&g, numbers.data(), &error) == ZNA_OK,
         "the library refuses a bed the reader read");
  // 00 A1A1, 01 missing, 10 A2A1, 11 A2A2; numbers[2 l] is A2's.
  static const int copy_allele[4][2] = {{1, 1}, {-1, -1}, {0, 1}, {0, 0}};
  std::size_t kept = 0;
  for (std::size_t l = 0; l < loci; ++l) {
    const int* number = numbers.data() + 2 * l;
    if (number[0] == 0 && number[1] == 0) continue;  // uncalled: the coder leaves it out
    expect(kept < coded.loci.size() && coded.n_alleles[kept] == (number[0] != 0) + (number[1] != 0),
           "the library counts a bed locus's alleles otherwise than the coder");
    for (std::size_t k = 0; k < n; ++k) {
      const auto byte = static_cast<unsigned char>(bed[3 + l * per_locus + k / 4]);
      const unsigned bits = (byte >> (2 * (k % 4))) & 3u;
      for (std::size_t copy = 0; copy < 2; ++copy) {
        const int allele = copy_allele[bits][copy];
        const std::uint32_t expected = allele < 0 ? 0 : static_cast<std::uint32_t>(number[allele]);
        expect(coded.genotypes.bytes[2 * n * kept + copy * n + k] == expected,
               "the library numbers a bed allele otherwise than the coder");
      }
    }
    ++kept;
  }
  expect(kept == coded.loci.size(), "the library and the coder keep different loci");
  zna_bed_close(bed_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zonaris::fuzz;
  FuzzedDataProvider provider(data, size);
  const std::string bim = provider.ConsumeRandomLengthString();
  const std::string fam = provider.ConsumeRandomLengthString();
  const std::string bed = provider.ConsumeRemainingBytesAsString();
  const zmap::PlinkId ids = fam.size() % 2 == 0 ? zmap::PlinkId::iid : zmap::PlinkId::fid_iid;
  const std::optional<zmap::Samples> coded =
      check_genotype_reader({"f.bed", "f.bim", "f.fam"}, [&](zmap::GenotypeSink& sink) {
        zmap::parse_plink(bed, bim, fam, zmap::plink_paths("f.bed"), ids, sink);
      });
  if (coded) expect_bed_codes_alike(bed, *coded);
  return 0;
}
