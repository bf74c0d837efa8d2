// Codominant samples from a genotype file (VCF/BCF, genepop or PLINK) and a
// table of the individuals' coordinates.
#pragma once

#include <string>

#include "input/coordinates.hpp"
#include "input/genotype_coder.hpp"
#include "input/input_format.hpp"
#include "input/plink_reader.hpp"

namespace zmap {

struct GenotypeFileOptions {
  std::string path;
  InputFormat format = InputFormat::vcf;  // any but table
  std::string coordinates;                // the coordinates table
  CoordinateColumns columns;
  char separator = ',';  // of the coordinates table
  SiteFilter filter;
  PlinkId plink_id = PlinkId::iid;
};

// Reads the coordinates, then the genotype file, keeping the individuals
// that have coordinates in the order of the genotype file.
GenotypeInput read_genotype_file(const GenotypeFileOptions& options);

}  // namespace zmap
