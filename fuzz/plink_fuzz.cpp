// The PLINK reader on an arbitrary fileset. The input holds the bim text and
// the fam text, each ended by a backslash and one other character (a
// doubled backslash stands for one), then the bytes of the bed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "input/plink_reader.hpp"
#include "support/reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zonaris::fuzz;
  FuzzedDataProvider provider(data, size);
  const std::string bim = provider.ConsumeRandomLengthString();
  const std::string fam = provider.ConsumeRandomLengthString();
  const std::string bed = provider.ConsumeRemainingBytesAsString();
  const zmap::PlinkId ids = fam.size() % 2 == 0 ? zmap::PlinkId::iid : zmap::PlinkId::fid_iid;
  std::istringstream stream(bed);
  check_genotype_reader({"f.bed", "f.bim", "f.fam"}, [&](zmap::GenotypeSink& sink) {
    zmap::parse_plink(stream, bed.size(), bim, fam, zmap::plink_paths("f.bed"), ids, sink);
  });
  return 0;
}
