#include "input/genotype_size.hpp"

#include <fstream>
#include <vector>

namespace zmap {

namespace {

// Lines holding anything but blanks, read in large blocks: a .bim of
// millions of variants is counted in well under a second. An unreadable file
// counts none; the reader says what is wrong with it.
std::size_t lines_with_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(std::size_t{1} << 20);
  std::size_t lines = 0;
  bool text = false;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t k = 0; k < got; ++k) {
      const char c = block[k];
      if (c == '\n') {
        lines += text;
        text = false;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        text = true;
      }
    }
  }
  return lines + text;
}

}  // namespace

std::optional<GenotypeSize> genotype_size(const GenotypeFileOptions& o) {
  const SiteFilter& f = o.filter;
  if (o.format != InputFormat::plink || f.min_maf > 0.0 || f.max_missing < 1.0 || f.pass_only) {
    return std::nullopt;
  }
  const PlinkPaths paths = plink_paths(o.path);
  return GenotypeSize{lines_with_text(paths.fam), lines_with_text(paths.bim)};
}

}  // namespace zmap
