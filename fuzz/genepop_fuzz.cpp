// The genepop reader on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/genepop_reader.hpp"
#include "support/reader_checks.hpp"

// Views the fuzzer's bytes as text without copying and lets the shared genotype checker run the
// genepop parser on them through its sink.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zonaris::fuzz::check_genotype_reader(
      {"f.gen"}, [&](zmap::GenotypeSink& sink) { zmap::parse_genepop(text, "f.gen", sink); });
  return 0;
}
