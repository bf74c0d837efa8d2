// The VCF/BCF reader on arbitrary bytes, read from memory as htslib reads a
// file: plain, compressed or binary.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/vcf_reader.hpp"
#include "support/reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zonaris::fuzz::check_genotype_reader(
      {"f.vcf"}, [&](zmap::GenotypeSink& sink) { zmap::parse_vcf(bytes, "f.vcf", sink); });
  return 0;
}
