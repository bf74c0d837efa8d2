// The command line's part for genotype files: which format the samples
// file is in, where the individuals' coordinates come from, and which sites
// are kept.
#pragma once

#include <optional>
#include <string>

#include "input/genotype_file.hpp"

namespace CLI {
class App;
}

namespace zmap {

struct Options;

// What the options take before they are checked against each other.
struct GenotypeArguments {
  std::string format = "auto";
  std::string plink_id = "iid";
};

// Adds --format, --coordinates, --id, --min-maf, --max-missing, --pass-only
// and --plink-id.
void add_genotype_options(CLI::App& app, Options& options, GenotypeArguments& given);

// Sets options.format and options.genotypes from the parsed command line;
// `kind` is the --kind given, empty if none. Returns the message of a usage
// error: a table without --kind, a genotype file without --coordinates, an
// option that does not apply to the format.
std::optional<std::string> settle_genotype_options(const CLI::App& app,
                                                   const GenotypeArguments& given,
                                                   const std::string& kind, Options& options);

}  // namespace zmap
