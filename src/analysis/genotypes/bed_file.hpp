// A PLINK 1 .bed file as compact genotypes: its bytes checked once (magic,
// order, size) and handed out as a BED2 view, memory-mapped from the file so
// that a panel of any size costs no copy.
#ifndef ZONARIS_SRC_ANALYSIS_GENOTYPES_BED_FILE_HPP
#define ZONARIS_SRC_ANALYSIS_GENOTYPES_BED_FILE_HPP

#include <cstddef>
#include <cstdint>
#include <string>

#include "zonaris_analysis.h"

namespace zonaris::analysis::genotypes {

class BedFile {
 public:
  // Maps the file at `path`.
  static BedFile open(const std::string& path, std::int64_t n_ind, std::int64_t n_loci);
  // Borrows `size` bytes already in memory; `path` names them in messages.
  static BedFile wrap(const void* bytes, std::uint64_t size, const std::string& path,
                      std::int64_t n_ind, std::int64_t n_loci);

  BedFile(BedFile&& other) noexcept;
  BedFile& operator=(BedFile&&) = delete;
  ~BedFile();

  // The genotypes after the 3 magic bytes, valid while this lives.
  const zna_genotypes& genotypes() const { return view_; }

 private:
  BedFile() = default;
  // Refuses bytes that are not a SNP-major bed of these counts.
  void check(const std::string& path, std::int64_t n_ind, std::int64_t n_loci);

  const unsigned char* bytes_ = nullptr;
  std::uint64_t size_ = 0;
  void* mapping_ = nullptr;  // what munmap takes back, when mapped here
  zna_genotypes view_{};
};

}  // namespace zonaris::analysis::genotypes

#endif
