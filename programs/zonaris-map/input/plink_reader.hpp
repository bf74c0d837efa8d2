// PLINK 1 binary filesets: X.bed (genotypes, SNP-major), X.bim (one variant a
// line: chromosome, ID, cM, position, A1, A2) and X.fam (one individual a
// line: FID, IID, father, mother, sex, phenotype).
//
// Alleles are numbered A2 first, then A1: PLINK writes a VCF's REF as A2, so
// a fileset made from a VCF numbers its alleles as the VCF reader does (A2
// has the label 1, A1 the label 2).
#pragma once

#include <string>
#include <string_view>

#include "input/site_calls.hpp"

namespace zmap {

enum class PlinkId { iid, fid_iid };  // the IID, or FID_IID

// X.bed, X.bim and X.fam from a path to X.bed or to the prefix X.
struct PlinkPaths {
  std::string bed, bim, fam;
};
PlinkPaths plink_paths(const std::string& path);

// Reads the fileset, the bed memory-mapped by the analysis library
// (zna_bed_open). A bed file whose magic bytes are wrong, that is not in
// SNP-major order, or whose size does not match the variants of the bim and
// the individuals of the fam is an input error (the library's words), as is
// a malformed line of the bim or the fam (naming the line and the field).
void read_plink(const PlinkPaths& paths, PlinkId ids, GenotypeSink& sink);

// The same from the bed's bytes and the texts of the bim and fam; the paths
// only name the files in messages.
void parse_plink(std::string_view bed, std::string_view bim, std::string_view fam,
                 const PlinkPaths& paths, PlinkId ids, GenotypeSink& sink);

}  // namespace zmap
