/*
 * Turns the bytes of a PLINK 1 .bed into a zna_genotypes view without copying them. open maps a
 * file and wrap borrows memory; both then pass through check, which either throws a Refusal or
 * fills in the view, so a caller does not receive a BedFile whose view is unset. The view points
 * into those bytes: it ends with the mapping for open, and with the caller's buffer for wrap.
 */
#include "analysis/genotypes/bed_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "analysis/refusal.hpp"

namespace zonaris::analysis::genotypes {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& problem) {
  throw Refusal(ZNA_ERR_DATA, "bed", path + ": " + problem);
}

// Closes a descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

BedFile BedFile::open(const std::string& path, std::int64_t n_ind, std::int64_t n_loci) {
  // The descriptor is closed on return while the mapping stays, since a mapping outlives the
  // descriptor it was made from.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0)
    refuse(path, "cannot open the file for reading (" + std::string(std::strerror(errno)) + ")");
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    refuse(path, "not a regular file that can be read");
  }
  BedFile bed;
  bed.size_ = static_cast<std::uint64_t>(status.st_size);
  // mmap rejects a length of 0, so an empty file keeps a null bytes_ and check refuses it by size
  // before reading a byte.
  if (bed.size_ > 0) {
    void* mapped = ::mmap(nullptr, bed.size_, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (mapped == MAP_FAILED) {
      refuse(path, "cannot map the file (" + std::string(std::strerror(errno)) + ")");
    }
    // Set before check runs, so that its refusal unmaps the file through bed's destructor.
    bed.mapping_ = mapped;
    bed.bytes_ = static_cast<const unsigned char*>(mapped);
    // Read from the start to the end once, variant after variant.
    ::madvise(mapped, bed.size_, MADV_SEQUENTIAL);
  }
  bed.check(path, n_ind, n_loci);
  return bed;
}

BedFile BedFile::wrap(const void* bytes, std::uint64_t size, const std::string& path,
                      std::int64_t n_ind, std::int64_t n_loci) {
  BedFile bed;
  bed.bytes_ = static_cast<const unsigned char*>(bytes);
  bed.size_ = size;
  bed.check(path, n_ind, n_loci);
  return bed;
}

// Taking mapping_ from the source leaves one owner to unmap. The copied view stays valid because
// its codes point into the bytes, not into the object.
BedFile::BedFile(BedFile&& other) noexcept
    : bytes_(other.bytes_), size_(other.size_), mapping_(std::exchange(other.mapping_, nullptr)),
      view_(other.view_) {}

BedFile::~BedFile() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

void BedFile::check(const std::string& path, std::int64_t n_ind, std::int64_t n_loci) {
  if (size_ < 3 || bytes_[0] != 0x6c || bytes_[1] != 0x1b) {
    refuse(path, "not a PLINK 1 bed file (its first bytes are not 6c 1b)");
  }
  if (bytes_[2] != 0x01) {
    refuse(path, "the genotypes are in individual-major order (mode byte " +
                     std::to_string(bytes_[2]) +
                     "); only SNP-major files are read: rewrite it with plink --make-bed");
  }
  const auto n = static_cast<std::uint64_t>(n_ind);
  const auto loci = static_cast<std::uint64_t>(n_loci);
  // With 5 individuals a block is 2 bytes, so 10 variants need 3 + 2 x 10 = 23 bytes; a longer
  // file is refused as well as a shorter one.
  const std::uint64_t block = (n + 3) / 4;  // four individuals a byte
  // Counts whose bytes would overflow cannot match any file.
  const bool fits = loci == 0 || block <= (UINT64_MAX - 3) / loci;
  const std::uint64_t expected = fits ? 3 + block * loci : 0;
  if (!fits || size_ != expected) {
    refuse(path, std::to_string(size_) + " bytes, but " + std::to_string(loci) + " variants of " +
                     std::to_string(n) + " individuals need 3 + " + std::to_string(loci) + " x " +
                     std::to_string(block) + " = " +
                     (fits ? std::to_string(expected) : std::string("more")));
  }
  view_ = zna_genotypes{};
  view_.size = sizeof view_;
  view_.layout = ZNA_GENOTYPES_BED2;
  view_.n_ind = n_ind;
  view_.n_loci = n_loci;
  view_.codes = bytes_ + 3;
  view_.stride = static_cast<std::int64_t>(block);
}

}  // namespace zonaris::analysis::genotypes
