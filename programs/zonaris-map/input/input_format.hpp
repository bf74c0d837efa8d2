// Which reader a sample file goes to: a CSV table, or one of the genotype
// file formats, told by the file's extension unless --format names one.
#pragma once

#include <optional>
#include <string>

namespace zmap {

enum class InputFormat { table, vcf, genepop, plink };

// "table", "vcf" (also BCF), "genepop" or "plink".
const char* format_name(InputFormat format);

// The format a --format value names: table, csv, vcf, bcf, genepop or plink.
std::optional<InputFormat> parse_format(const std::string& name);

// The format of a path by its extension: .vcf, .vcf.gz, .vcf.bgz and .bcf are
// VCF, .gen and .genepop genepop, .bed (with its .bim and .fam) PLINK, and
// anything else a table. Case is ignored.
InputFormat detect_format(const std::string& path);

}  // namespace zmap
