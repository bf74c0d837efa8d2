/*
 * Registers the genotype options with CLI11 and, after parsing, settles them against the file
 * format and the table options. Most values are bound straight into Options, while the format and
 * the PLINK ID rule wait as strings in GenotypeArguments until they are interpreted. Settling
 * resolves the format first, since the later checks depend on it: a table is only screened for
 * options that do not belong, a genotype file is screened and then gets its reader settings from
 * the table's fields. The first conflict found is returned as text, nothing is thrown for it.
 */
#include "genotype_options.hpp"

#include <CLI/CLI.hpp>

#include "options.hpp"

namespace zmap {

void add_genotype_options(CLI::App& app, Options& o, GenotypeArguments& given) {
  app.add_option("--format", given.format,
                 "samples file format: auto (by extension), table, vcf, bcf, genepop or plink")
      ->check(CLI::IsMember({"auto", "table", "csv", "vcf", "bcf", "genepop", "plink"}))
      ->capture_default_str();
  app.add_option("--coordinates", o.genotypes.coordinates,
                 "genotype files: CSV of the individuals' positions (columns --id, --x, --y)");
  app.add_option("--id", o.genotypes.columns.id, "column of the individuals' IDs in --coordinates")
      ->capture_default_str();
  app.add_option("--min-maf", o.genotypes.filter.min_maf,
                 "genotype files: leave out sites whose minor alleles make up less than this")
      ->check(CLI::Range(0.0, 0.5));
  app.add_option("--max-missing", o.genotypes.filter.max_missing,
                 "genotype files: leave out sites with more than this share of missing genotypes")
      ->check(CLI::Range(0.0, 1.0));
  app.add_flag("--pass-only", o.genotypes.filter.pass_only,
               "VCF/BCF: keep only the sites whose FILTER is PASS");
  app.add_option("--thin-bp", o.genotypes.filter.thin_bp,
                 "VCF/BCF, PLINK: keep a site only D base pairs or more after the last one kept "
                 "on its chromosome")
      ->check(CLI::Range(0LL, 1000000000000LL));
  app.add_option("--plink-id", given.plink_id, "PLINK: an individual's ID is its iid or fid_iid")
      ->check(CLI::IsMember({"iid", "fid_iid"}))
      ->capture_default_str();
}

std::optional<std::string> settle_genotype_options(const CLI::App& app,
                                                   const GenotypeArguments& given,
                                                   const std::string& kind, Options& o) {
  // The dereference relies on the IsMember list of --format letting through only names that
  // parse_format knows.
  o.format = given.format == "auto" ? detect_format(o.table) : *parse_format(given.format);
  if (o.format == InputFormat::table) {
    if (kind.empty()) return "--kind is required for a table: quantitative, dominant or codominant";
    for (const char* option : {"--coordinates", "--id", "--min-maf", "--max-missing", "--pass-only",
                               "--thin-bp", "--plink-id"}) {
      // Counts occurrences on the command line and does not compare values, so --plink-id iid is
      // refused for a table although it equals the default.
      if (app.count(option) > 0) {
        return std::string(option) + " applies to genotype files (VCF/BCF, genepop, PLINK); " +
               o.table +
               " is read as a table, which holds its own coordinates (pass --format "
               "to say otherwise)";
      }
    }
    return std::nullopt;
  }
  const char* name = format_name(o.format);
  if (!kind.empty() && kind != "codominant") {
    return std::string("a ") + name + " file holds codominant genotypes, not --kind " + kind;
  }
  // These options are registered elsewhere on the same app and must be there already, because
  // CLI11's count throws for a name it does not know.
  for (const char* option : {"--columns", "--ignore", "--genotypes", "--partial-genotypes"}) {
    if (app.count(option) > 0) {
      return std::string(option) + " applies to tables, not to a " + name + " file";
    }
  }
  if (o.genotypes.coordinates.empty()) {
    return std::string("a ") + name +
           " file holds no map positions: give them with --coordinates "
           "FILE, a CSV table with the columns id, x and y (or those named by --id, --x, --y)";
  }
  if (app.count("--pass-only") > 0 && o.format != InputFormat::vcf) {
    return "--pass-only applies to VCF and BCF files, which have a FILTER column";
  }
  if (app.count("--plink-id") > 0 && o.format != InputFormat::plink) {
    return "--plink-id applies to PLINK filesets";
  }
  // Reached only when every check has passed; after an error o.format is already set, but the
  // fields below are untouched. The x and y columns chosen for tables serve here as column names
  // of the coordinates file.
  o.samples.kind = ZNA_CODOMINANT;
  o.genotypes.path = o.table;
  o.genotypes.format = o.format;
  o.genotypes.separator = o.separator;
  o.genotypes.columns.x = o.samples.x_column;
  o.genotypes.columns.y = o.samples.y_column;
  o.genotypes.plink_id = given.plink_id == "fid_iid" ? PlinkId::fid_iid : PlinkId::iid;
  return std::nullopt;
}

}  // namespace zmap
