/*
 * Joins a coordinates table and a genotype file into samples: the reader for the format feeds a
 * GenotypeCoder, which filters and codes.
 */
#include "input/genotype_file.hpp"

#include "errors.hpp"
#include "input/genepop_reader.hpp"
#include "input/vcf_reader.hpp"

namespace zmap {

GenotypeInput read_genotype_file(const GenotypeFileOptions& o) {
  if (o.format == InputFormat::table) throw std::logic_error("read_genotype_file: a table");
  // Options that cannot apply are refused before either file is read.
  if (o.filter.pass_only && o.format != InputFormat::vcf) {
    usage_error("--pass-only applies to VCF and BCF files, which have a FILTER column");
  }
  if (o.filter.thin_bp > 0 && o.format == InputFormat::genepop) {
    usage_error("--thin-bp applies to VCF/BCF and PLINK files, whose sites have positions; a "
                "genepop file has none");
  }
  const Coordinates coordinates = read_coordinates(o.coordinates, o.columns, o.separator);
  // The coder keeps a reference to the coordinates, so they must outlive it.
  GenotypeCoder coder(coordinates, o.filter, o.path);
  switch (o.format) {
    case InputFormat::vcf: read_vcf(o.path, coder); break;
    case InputFormat::genepop: read_genepop(o.path, coder); break;
    case InputFormat::plink: read_plink(plink_paths(o.path), o.plink_id, coder); break;
    // Refused at the top; listed so that the switch covers the enum.
    case InputFormat::table: break;
  }
  return coder.finish();
}

}  // namespace zmap
