// The sample table reader on arbitrary text: the first byte picks the kind
// of data, the codominant layout and the separator, the rest is the table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/csv_table.hpp"
#include "input/samples.hpp"
#include "support/reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zonaris::fuzz;
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  zmap::SampleOptions options;
  options.kind = static_cast<zmap::Kind>(choice % 3);
  options.layout = static_cast<zmap::GenotypeLayout>((choice / 3) % 3);
  options.minus_one_as_missing = (choice & 0x10) != 0;
  options.centre = (choice & 0x20) != 0;
  options.ignore = {};
  const char separator = (choice & 0x40) != 0 ? '\t' : ',';
  try {
    // A genotype table keeps its coordinates' fields only, as zonaris-map
    // reads one, and its genotypes are read again row by row.
    std::vector<std::string> kept;
    if (options.kind == ZNA_CODOMINANT) kept = {"x", "y"};
    const zmap::CsvTable table = zmap::parse_csv(text, "f.csv", separator, 1, kept);
    if (table.column("id")) options.ignore = {"id"};
    expect_consistent(zmap::read_samples(table, options));
  } catch (const zmap::Failure& f) {
    expect_named_input_error(f, {"f.csv"});
  }
  return 0;
}
