// VCF files (plain, gzip or bgzip compressed) and BCF files, read through
// htslib. Each record with a GT field is one site: diploid calls, phased or
// not; "./.", "." and either half of "0/." are missing alleles. Alleles are
// numbered by their index in the record, REF first, and labelled 1 (REF),
// 2 (the first ALT), ...: the GT index plus one, since a table reads 0 as a
// missing allele.
#pragma once

#include <string>
#include <string_view>

#include "input/site_calls.hpp"

namespace zmap {

// Hands the samples, then every record, to `sink`. A plain-text record is
// checked field by field before htslib parses it, so that a truncated record
// or a bad GT is an input error naming the line, the sample and the field;
// a BCF record htslib cannot decode is an error naming its number.
void read_vcf(const std::string& path, GenotypeSink& sink);

// The same from the bytes of a file held in memory (`name` only names it in
// messages).
void parse_vcf(std::string_view bytes, const std::string& name, GenotypeSink& sink);

}  // namespace zmap
