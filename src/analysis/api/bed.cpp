// Shims of the PLINK bed reader.
#include <memory>
#include <utility>

#include "analysis/api/boundary.hpp"
#include "analysis/genotypes/bed_file.hpp"

using zonaris::analysis::api::firewall;
using zonaris::analysis::api::require;
using zonaris::analysis::genotypes::BedFile;

// The handle owns its BedFile by value: zna_bed_open and zna_bed_wrap allocate it, and
// zna_bed_close must release it once.
struct zna_bed {
  BedFile file;
};

namespace {

void require_counts(int64_t n_ind, int64_t n_loci, zna_bed** bed) {
  require(bed != nullptr, "bed", "bed is NULL");
  require(n_ind >= 1, "n_ind", "must be at least 1");
  require(n_loci >= 1, "n_loci", "must be at least 1");
}

}  // namespace

extern "C" {

int zna_bed_open(const char* path, int64_t n_ind, int64_t n_loci, zna_bed** bed, zna_error* error) {
  // Cleared before the firewall, so a refused or failed call leaves NULL in the caller's handle,
  // never an old pointer.
  if (bed != nullptr) *bed = nullptr;
  return firewall(error, [&] {
    require_counts(n_ind, n_loci, bed);
    require(path != nullptr, "path", "path is NULL");
    *bed = new zna_bed{BedFile::open(path, n_ind, n_loci)};
  });
}

int zna_bed_wrap(const void* bytes, uint64_t size, const char* path, int64_t n_ind, int64_t n_loci,
                 zna_bed** bed, zna_error* error) {
  if (bed != nullptr) *bed = nullptr;
  return firewall(error, [&] {
    require_counts(n_ind, n_loci, bed);
    // NULL passes only with size 0; whether an empty buffer is acceptable is then up to
    // BedFile::wrap.
    require(bytes != nullptr || size == 0, "bytes", "bytes is NULL");
    *bed = new zna_bed{BedFile::wrap(bytes, size, path == nullptr ? "bed" : path, n_ind, n_loci)};
  });
}

const zna_genotypes* zna_bed_genotypes(const zna_bed* bed) {
  // The result points inside the handle, so it dies with zna_bed_close.
  return bed == nullptr ? nullptr : &bed->file.genotypes();
}

// Deleting NULL does nothing, so a handle left NULL by a failed open can be closed too.
void zna_bed_close(zna_bed* bed) { delete bed; }

}  // extern "C"
