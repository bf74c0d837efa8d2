// The VCF/BCF reader on arbitrary bytes, read from memory as htslib reads a
// file: plain, compressed or binary.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/vcf_reader.hpp"
#include "support/reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zonaris::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  PlaceEveryone sink("f.vcf");
  try {
    zmap::parse_vcf(bytes, "f.vcf", sink);
    sink.finish();
  } catch (const zmap::Failure& f) {
    expect_named_input_error(f, "f.vcf");
  }
  return 0;
}
