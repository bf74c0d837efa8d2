// Genepop files: a title line; the locus names, on one line separated by
// commas or one per line; then Pop lines, each followed by individuals
// written "name, genotype genotype ...". A genotype is two 2-digit or two
// 3-digit allele codes run together (0102, 102104), and every genotype of a
// locus has the width of its first one; a code of 0 (00, 000) is a missing
// allele. The ID of an individual is its name before the comma.
#pragma once

#include <string>
#include <string_view>

#include "input/site_calls.hpp"

namespace zmap {

// Hands the individuals, then each locus with its codes numbered by value,
// to `sink`. A malformed file is an input error naming the line, the locus
// and the genotype.
void read_genepop(const std::string& path, GenotypeSink& sink);

// The same from text already in memory (`path` only names it in messages).
void parse_genepop(std::string_view text, const std::string& path, GenotypeSink& sink);

}  // namespace zmap
