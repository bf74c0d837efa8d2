// The genepop reader on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/genepop_reader.hpp"
#include "support/reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zonaris::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PlaceEveryone sink("f.gen");
  try {
    zmap::parse_genepop(text, "f.gen", sink);
    sink.finish();
  } catch (const zmap::Failure& f) {
    expect_named_input_error(f, "f.gen");
  }
  return 0;
}
