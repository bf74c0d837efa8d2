/*
 * Turns the command line into a filled Options record, or into an exit code that ends the run.
 * CLI11 first writes simple values straight into the record and the rest into local variables. The
 * options given are then recorded as text, and the local values are checked, converted and stored.
 * Checks on combinations follow the conversions they depend on, so their order matters. The first
 * problem found is printed to stderr and returned as a usage error.
 */
#include "options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/kernel_request.hpp"
#include "analysis/memory_plan.hpp"
#include "analysis/min_support.hpp"
#include "distributed/launcher.hpp"
#include "errors.hpp"
#include "genotype_options.hpp"
#include "zonaris.h"

namespace zmap {

namespace {

// Printed by --help below the options. The exit codes are written out by hand, so a change to
// ExitCode has to be repeated here.
constexpr const char* example =
    R"(Examples (the bundled samples lie in planar km, which --crs none declares):
  zonaris-map examples/codominant.csv --kind codominant --ignore id --bandwidth 8 --crs none \
      --out out/map
  zonaris-map examples/snp.vcf --coordinates examples/coordinates.csv --bandwidth 8 --crs none \
      --out out/snp
  zonaris-map examples/quantitative.csv --kind quantitative --trait wing --bandwidth 10 \
      --centre --columns length,wing --mask near:5 --picture png,pdf --ticks --crs none --out out/wing

Missing values: empty or NA for quantitative and dominant data; a missing
allele is empty, NA, ?, 0 or -9. A quantitative value of exactly -1 is refused
unless --minus-one-as-missing is given, since the library reads -1 as missing.
Numeric allele labels are numbers: 108, 108.0 and "108" are one allele.

Exit codes: 0 success, 1 internal error, 2 usage error, 3 malformed input,
4 empty grid or mask, 5 output cannot be written, 6 no bandwidth chosen (the
best score lies at an end of the searched range).)";

// The formats named by a list option, each once, in the order given; the
// defaults stay when the option is absent, and "none" chooses nothing.
// False when "none" comes with a format.
template <class Format, class Named>
bool choose_formats(const std::vector<std::string>& given, std::vector<Format>& chosen,
                    Named named) {
  if (given.empty()) return true;
  const bool none = std::find(given.begin(), given.end(), "none") != given.end();
  if (none && given.size() > 1) return false;
  // Cleared only after the check above, so a refused list leaves the defaults untouched. A lone
  // "none" skips the loop's body and leaves the list empty.
  chosen.clear();
  for (const auto& name : given) {
    if (name == "none") continue;
    // The callers' options admit only known names, so named can return one format for whatever it
    // does not test for. The search then drops repeats: asc,tif,asc gives asc, tif.
    const Format f = named(name);
    if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) chosen.push_back(f);
  }
  return true;
}

}  // namespace

// Returns nothing when the run may go on, and otherwise the exit code to end with, which is 0
// after --help or --version. Options bound directly to o are written during parsing, so o can be
// partly filled when a code comes back and should not be used then.
std::optional<int> parse_options(int argc, const char* const* argv, Options& o) {
  CLI::App app{
      "zonaris-map: boundary maps (wombling surfaces) of georeferenced samples.\n"
      "Reads a CSV table with one row per individual, or a VCF/BCF, genepop or PLINK file\n"
      "with --coordinates, and writes into --out a long CSV, GeoTIFF or ESRI ASCII rasters,\n"
      "a GeoPackage of crest lines and a map picture of each surface.",
      "zonaris-map"};
  app.footer(example);
  app.set_version_flag("--version", std::string("zonaris-map ") + ZONARIS_VERSION_STRING);
  app.get_formatter()->column_width(34);

  // These locals take values that need converting or checking before they go into o. They must
  // live until parsing is done, since CLI11 keeps references to them.
  std::string kind;
  std::string separator = ",";
  std::string layout = "auto";
  std::string partial = "refuse";
  std::string min_support = "sites=3,rcond=0.01";
  std::vector<std::string> pictures;
  std::vector<std::string> rasters;
  std::vector<std::string> vectors;
  std::string units;
  // From here on the texts start empty, and empty means that the option was not given; later
  // checks rely on this to tell silence from a choice.
  std::string bandwidth;
  std::string neighbours;
  std::string cv_by;
  std::string seed;
  std::string null_model;
  // The zeros are placeholders, not defaults: these three reach o.grid only when their options
  // were given.
  int cells = 0;
  double step = 0.0;
  double margin = 0.0;

  app.add_option("table", o.table,
                 "CSV table, one row per individual, or a genotype file (.vcf, .vcf.gz, .bcf, "
                 ".gen, .genepop, .bed)")
      ->required();
  app.add_option("--kind", kind,
                 "quantitative, dominant or codominant (genotype files: codominant)")
      ->check(CLI::IsMember({"quantitative", "dominant", "codominant"}));
  app.add_option("--x", o.samples.x_column, "column of the x coordinates")->capture_default_str();
  app.add_option("--y", o.samples.y_column, "column of the y coordinates")->capture_default_str();
  app.add_option("--columns", o.samples.columns, "data columns (default: all others)")
      ->delimiter(',');
  app.add_option("--ignore", o.samples.ignore, "columns that are neither coordinates nor data")
      ->delimiter(',');
  app.add_option("--separator", separator, "field separator: one character, or tab")
      ->capture_default_str();
  app.add_option("--genotypes", layout,
                 "codominant layout: split (two columns per locus), joined (a/b), or auto")
      ->check(CLI::IsMember({"auto", "split", "joined"}))
      ->capture_default_str();
  app.add_option(
         "--partial-genotypes", partial,
         "codominant, joined: a genotype of one allele (230) is refused, or read as missing")
      ->check(CLI::IsMember({"refuse", "missing"}))
      ->capture_default_str();
  app.add_flag("--minus-one-as-missing", o.samples.minus_one_as_missing,
               "read quantitative values of -1 as missing instead of refusing them");
  app.add_flag("--centre", o.samples.centre,
               "subtract each trait's mean, so that missing values weigh as average values");
  app.add_flag("--standardise", o.samples.standardise,
               "centre each trait and divide it by its standard deviation (implies --centre)");
  // Filled by CLI11 during parsing and read afterwards by settle_genotype_options, so it has to
  // stay alive between the two calls.
  GenotypeArguments genotype_arguments;
  add_genotype_options(app, o, genotype_arguments);

  app.add_option("--trait", o.selection.trait, "map one quantitative trait (name or number)");
  app.add_option("--locus", o.selection.locus, "map one locus (name or number)");
  app.add_option("--allele", o.selection.allele, "codominant: the allele label to map");
  // Read as text because the value may be a number or a word; parse_kernel_request tells them
  // apart later.
  app.add_option("--bandwidth", bandwidth,
                 "kernel bandwidth, or cv / aicc to choose it (this or --neighbours is required)");
  app.add_option("--neighbours", neighbours,
                 "adaptive kernel: bandwidth at a cell = distance to its K-th nearest site; K, "
                 "or cv / aicc to choose K");
  app.add_option("--cv-by", cv_by, "what cross-validation leaves out: site (default) or individual")
      ->check(CLI::IsMember({"site", "individual"}));
  app.add_option("--distances", o.distances,
                 "CSV of distances from each individual to each grid cell (rows i, j, d1..dn)");
  app.add_option("--min-support", min_support,
                 "least local support for a value: sites=3,rcond=0.01[,neff=N], or none")
      ->capture_default_str();
  app.add_flag("--support", o.support_surfaces,
               "also write n_eff, sites_eff and rcond: CSV columns and rasters");
  auto* permutations_option = app.add_option(
      "--permutations", o.permutation.permutations,
      "test every cell by M permutations of the individuals over their locations (0: no test)");
  permutations_option->check(CLI::Range(0LL, 1000000000LL))->capture_default_str();
  // Read as text: CLI11 would wrap a negative seed around silently.
  auto* seed_option =
      app.add_option("--seed", seed, "seed of the permutations, 0 to 2^64 - 1 (default 1)");
  app.add_option("--strata", o.permutation.strata,
                 "with --null free: permute only within the groups of this column (region, "
                 "year; not a data column)");
  app.add_option("--null", null_model,
                 "what the test's replicates keep: free (permuted individuals: no spatial "
                 "structure at all; the default) or concordance (each locus's own spatial "
                 "pattern, only the alignment between loci broken)")
      ->check(CLI::IsMember({"free", "concordance"}));
  // Starting the range at 1 keeps 0 free, so the checks below can take block_bp > 0 to mean that
  // the option was given.
  app.add_option("--null-block-bp", o.permutation.block_bp,
                 "concordance null, VCF/BCF or PLINK input: loci of a chromosome less than D bp "
                 "after their block's first locus form one block, moved together (linked loci)")
      ->check(CLI::Range(1LL, std::numeric_limits<long long>::max()));
  // The pointer is kept for its count(): the value alone cannot show whether the user typed the
  // default or left the option out. The same holds for the other option pointers kept here, except
  // the one for --permutations, which only attaches a range check.
  auto* alpha_option =
      app.add_option("--alpha", o.permutation.alpha, "level of the map's outlines of q and p_fwer")
          ->capture_default_str();
  auto* cluster_option =
      app.add_option("--cluster-z", o.permutation.cluster_z,
                     "boundary objects: groups of touching cells with z at or above U")
          ->capture_default_str();
  app.add_option("--distance-scale", o.distance_scale,
                 "with --distances: the map length dividing coordinates in rcond (default: "
                 "the bandwidth)");

  app.add_option("--crs", o.coordinates.crs,
                 "projected CRS of x and y: EPSG:NNNN, a PROJ string or WKT; none: planar");
  app.add_flag("--lonlat", o.coordinates.lonlat,
               "x and y are longitude and latitude (WGS 84), projected to metres");
  auto* units_option = app.add_option("--units", units, "with a CRS: slopes per m or per km")
                           ->check(CLI::IsMember({"m", "km"}));

  auto* cells_option =
      app.add_option("--cells", cells, "grid positions along the longer side (default 100)");
  auto* step_option = app.add_option("--step", step, "grid spacing, in coordinate units");
  auto* margin_option =
      app.add_option("--margin", margin, "added to the samples' extent (default 5% of it)");
  app.add_option("--grid-x", o.grid.grid_x, "explicit x positions: a,b,c or start:stop:step");
  app.add_option("--grid-y", o.grid.grid_y, "explicit y positions: a,b,c or start:stop:step");
  app.add_option(
         "--mask", o.mask,
         "none, hull, near:D, a CSV file with i, j, mask, or polygons (.gpkg, .shp, .geojson)")
      ->capture_default_str();
  app.add_flag("--grid-only", o.grid_only,
               "write grid.csv (i, j, x, y, mask) and stop, e.g. to prepare --distances");
  app.add_flag("--estimate", o.estimate,
               "print the run's cells, variables, peak memory and time (from a short "
               "calibration) and write nothing");

  // Required in every mode, even with --estimate, which writes nothing.
  app.add_option("--out", o.output.directory, "output directory (created if missing)")->required();
  app.add_flag("--overwrite", o.output.overwrite,
               "replace files in --out that have an output's name but that no earlier run wrote "
               "(never an input)");
  // The delimiter splits the text first and the membership check then sees one name at a time, so
  // png,pdf passes though it is not itself in the set.
  app.add_option("--picture", pictures, "png, svg, pdf (comma-separated) or none; default png")
      ->delimiter(',')
      ->check(CLI::IsMember({"png", "svg", "pdf", "none"}));
  app.add_option("--raster", rasters, "tif, asc (comma-separated) or none; default tif")
      ->delimiter(',')
      ->check(CLI::IsMember({"tif", "asc", "none"}));
  app.add_option("--vectors", vectors,
                 "gpkg, geojson (comma-separated) or none; default gpkg,geojson")
      ->delimiter(',')
      ->check(CLI::IsMember({"gpkg", "geojson", "none"}));
  std::string report = "html";
  app.add_option("--report", report,
                 "html: report.html, one self-contained page of the run's settings, pictures, "
                 "test and notes (default); none")
      ->check(CLI::IsMember({"html", "none"}));
  app.add_option("--width", o.output.picture.width, "picture width in pixels")
      ->check(CLI::Range(300, 10000))
      ->capture_default_str();
  app.add_flag("--ticks", o.output.picture.direction_ticks,
               "overlay ticks along the gradient axis");

  app.add_option("--threads", o.threads,
                 "threads to read and compute on, per process under mpirun (0: all cores, shared "
                 "among a machine's processes)")
      ->check(CLI::Range(0u, 4096u))
      ->capture_default_str();
  // Zero lies outside the accepted range, so after parsing a value above 0 means that --memory was
  // given.
  double memory_gib = 0.0;
  app.add_option("--memory", memory_gib,
                 "GiB the run may hold, per process under mpirun; a codominant systemic map whose "
                 "carrier lists would not fit beside the rest maps in passes over blocks of loci, "
                 "with the same results (default: half of the smaller of the RAM and the control "
                 "group's limit, shared among a machine's processes)")
      ->check(CLI::Range(0.001, 1048576.0));
  // At the upper limit of 32768 a square tile holds 2^30 cells, a number that still fits a 32-bit
  // int.
  app.add_option("--tile", o.tile_side,
                 "cells per unit of work, as a square's side (default: automatic, shrinking "
                 "units); any value gives the same results")
      ->check(CLI::Range(1, 1 << 15));
  app.add_flag("--quiet,-q", o.quiet, "no progress bar, chosen bandwidth or list of written files");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with CLI11's own output.
    if (e.get_exit_code() == 0) return app.exit(e);
    // CLI11 has exit codes of its own for each kind of error; they are replaced by the one usage
    // code that the help text promises.
    std::fprintf(stderr, "zonaris-map: %s\nRun with --help for more information.\n", e.what());
    return static_cast<int>(ExitCode::usage);
  }
  // As given, for run.json: in the order the options are listed above.
  for (const CLI::Option* option : app.get_options()) {
    // The loop sees every registered option, those of add_genotype_options included; a count of 0
    // means that it was absent from the command line.
    if (option->count() == 0) continue;
    GivenParameter p;
    // This is the long name without its dashes where there is one: quiet for --quiet,-q. The
    // positional argument gives table.
    p.name = option->get_single_name();
    // A flag takes no value, so its expected maximum is 0 and its name says everything.
    p.flag = option->get_expected_max() == 0;
    // These are the strings as typed, before conversion to numbers, and already split where an
    // option has a delimiter.
    if (!p.flag) p.values = option->results();
    o.given.push_back(std::move(p));
  }

  // Prints in the same form and returns the same code as a parse error. The explicit return type
  // lets each check below end the function with a plain return fail(...).
  auto fail = [](const std::string& message) -> std::optional<int> {
    std::fprintf(stderr, "zonaris-map: %s\nRun with --help for more information.\n",
                 message.c_str());
    return static_cast<int>(ExitCode::usage);
  };
  // An absent --kind falls through to codominant here. The text itself stays empty and is handed
  // to settle_genotype_options, which can still tell the two cases apart.
  o.samples.kind = kind == "quantitative" ? ZNA_QUANTITATIVE
                   : kind == "dominant"   ? ZNA_DOMINANT
                                          : ZNA_CODOMINANT;
  o.samples.layout = layout == "split"    ? GenotypeLayout::split
                     : layout == "joined" ? GenotypeLayout::joined
                                          : GenotypeLayout::automatic;
  // Both spellings are longer than one character, so they must become a real tab before the length
  // test. The second is a backslash followed by t, as a shell passes it on from quotes.
  if (separator == "tab" || separator == "\\t") separator = "\t";
  // An empty separator fails the size test, so separator[0] below is there to read.
  if (separator.size() != 1 || separator == "\"" || separator == "\n" || separator == "\r") {
    return fail("--separator must be one character other than a quote or a line end");
  }
  o.separator = separator[0];
  // Comes after kind and layout are stored and before the checks that read o.samples.kind and
  // o.format, so those checks judge the record as this call leaves it.
  if (const auto error = settle_genotype_options(app, genotype_arguments, kind, o)) {
    return fail(*error);
  }
  // Compares with the default texts rather than asking whether the options were given, so an
  // explicit --genotypes auto is accepted with any kind.
  if (o.samples.kind != ZNA_CODOMINANT && (layout != "auto" || partial != "refuse")) {
    return fail("--genotypes and --partial-genotypes apply to --kind codominant only");
  }
  o.samples.partial_genotypes_missing = partial == "missing";
  if (o.samples.kind != ZNA_QUANTITATIVE && (o.samples.centre || o.samples.minus_one_as_missing)) {
    return fail("--centre and --minus-one-as-missing apply to --kind quantitative only");
  }
  // Must run before standardise is folded into centre: were that done first, --standardise alone
  // would be refused with the message about --centre.
  if (o.samples.kind != ZNA_QUANTITATIVE && o.samples.standardise) {
    return fail("--standardise applies to --kind quantitative only");
  }
  // Standardised traits are centred first.
  o.samples.centre = o.samples.centre || o.samples.standardise;
  // With neither option, o.kernel is left as it was and no error is raised here; only a stray
  // --cv-by is refused. The later test of o.kernel therefore checks that there is one before
  // looking inside.
  if (!bandwidth.empty() || !neighbours.empty()) {
    KernelRequest kernel;
    if (const auto problem = parse_kernel_request(bandwidth, neighbours, cv_by, kernel)) {
      return fail(*problem);
    }
    if (!o.distances.empty() && kernel.criterion != Criterion::given) {
      return fail("--bandwidth and --neighbours cv or aicc cannot be used with --distances: "
                  "choosing a kernel needs the distances between the individuals, which the "
                  "distance file does not hold; give --bandwidth H");
    }
    // Reached only with a stated K such as --neighbours 12, since cv and aicc have already
    // returned above.
    if (!o.distances.empty() && kernel.adaptive) {
      return fail("the adaptive kernel (--neighbours) runs on map distances and cannot be used "
                  "with --distances");
    }
    o.kernel = kernel;
  } else if (!cv_by.empty()) {
    return fail("--cv-by applies to --bandwidth cv and --neighbours cv only");
  }
  if (!seed.empty()) {
    const auto [end, error] =
        std::from_chars(seed.data(), seed.data() + seed.size(), o.permutation.seed);
    // Both tests are needed. For 12x, from_chars reads 12 without an error and stops at the x,
    // which only the end position shows; 2^64 is all digits and fails through the error code. An
    // absent seed skips this block and keeps the default.
    if (error != std::errc() || end != seed.data() + seed.size()) {
      return fail("--seed must be a whole number from 0 to 18446744073709551615");
    }
  }
  if (o.permutation.permutations == 0) {
    // Goes by whether the options were given, not by their values, so even --alpha at its default
    // level is refused without a test rather than silently ignored.
    if (seed_option->count() > 0 || !o.permutation.strata.empty() || alpha_option->count() > 0 ||
        !null_model.empty() || o.permutation.block_bp > 0 || cluster_option->count() > 0) {
      return fail("--seed, --strata, --alpha, --null, --null-block-bp and --cluster-z apply to a "
                  "permutation test: give --permutations M");
    }
  }
  // Text such as nan or inf can parse as a double. No z would ever compare as at or above a nan
  // threshold.
  if (!std::isfinite(o.permutation.cluster_z)) return fail("--cluster-z must be a finite number");
  // Without --null the record keeps its default. The two checks on blocks and strata below read
  // the stored value, so this has to come first.
  if (!null_model.empty()) {
    o.permutation.null = null_model == "free" ? NullModel::free : NullModel::concordance;
  }
  if (o.permutation.block_bp > 0 && o.format != InputFormat::vcf &&
      o.format != InputFormat::plink) {
    return fail("--null-block-bp groups loci by their positions: give a VCF/BCF or PLINK file");
  }
  // Also catches --null-block-bp given without any --null, because the default null is the free
  // one.
  if (o.permutation.block_bp > 0 && o.permutation.null != NullModel::concordance) {
    return fail("--null-block-bp groups loci for the concordance null, not for --null free: give "
                "--null concordance");
  }
  if (!o.permutation.strata.empty() && o.permutation.null == NullModel::concordance) {
    return fail("--strata restricts the free permutation: it cannot be given with --null "
                "concordance, which keeps each locus's own spatial pattern");
  }
  // Written as a negation so that nan is refused as well: its comparisons are false, which makes
  // the whole condition true. The ends 0 and 1 are excluded.
  if (!(o.permutation.alpha > 0.0 && o.permutation.alpha < 1.0)) {
    return fail("--alpha must be a number between 0 and 1");
  }
  o.samples.strata_column = o.permutation.strata;
  // The default text passes through the same parser as a user's, so a change to the accepted
  // syntax must keep that default readable.
  if (const auto problem = parse_min_support(min_support, o.min_support)) {
    return fail("--min-support '" + min_support + "': " + *problem);
  }
  // Zero means that no scale is set, which is why it passes here and the next check looks only at
  // values above it.
  if (!std::isfinite(o.distance_scale) || o.distance_scale < 0.0) {
    return fail("--distance-scale must be a positive number");
  }
  if (o.distance_scale > 0.0 && o.distances.empty()) {
    return fail("--distance-scale needs --distances");
  }
  // Decided by count, so that --cells 0 is passed on as the user's value instead of being taken
  // for an absent option.
  if (cells_option->count() > 0) o.grid.cells = cells;
  if (step_option->count() > 0) o.grid.step = step;
  if (margin_option->count() > 0) o.grid.margin = margin;
  if (o.estimate && o.grid_only) return fail("--estimate cannot be combined with --grid-only");
  // The estimate times the mapping and the test; a figure that left out the
  // bandwidth search would mislead, and timing the search means running it.
  if (o.estimate && o.kernel && o.kernel->criterion != Criterion::given) {
    return fail("--estimate cannot be combined with choosing the bandwidth (cv, aicc): it would "
                "run the whole search; give the bandwidth to estimate the map and the test");
  }
  o.selection.distance_based = !o.distances.empty();
  if (!pictures.empty()) {
    // The defaults go as soon as the option is used: png,svg,png leaves png and svg, in that
    // order, and a lone none leaves no picture format.
    o.output.pictures.clear();
    for (const auto& p : pictures) {
      if (p == "none") {
        if (pictures.size() > 1) return fail("--picture none cannot be combined with a format");
        continue;
      }
      // The option's check admits only four names and none is handled above, so the last branch
      // can only be png.
      const PictureFormat f = p == "svg"   ? PictureFormat::svg
                              : p == "pdf" ? PictureFormat::pdf
                                           : PictureFormat::png;
      auto& chosen = o.output.pictures;
      if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) chosen.push_back(f);
    }
  }
  o.output.report = report == "html";
  if (units_option->count() > 0) o.coordinates.units = units;
  // True only for an explicit --crs none. Leaving --crs out keeps it false, so a declared plane
  // can be told from an unstated one.
  o.output.planar_declared = o.coordinates.crs == "none";
  if (!choose_formats(rasters, o.output.rasters, [](const std::string& r) {
        return r == "asc" ? RasterFormat::asc : RasterFormat::tif;
      })) {
    return fail("--raster none cannot be combined with a format");
  }
  if (!choose_formats(vectors, o.output.vectors, [](const std::string& v) {
        return v == "geojson" ? VectorFormat::geojson : VectorFormat::gpkg;
      })) {
    return fail("--vectors none cannot be combined with a format");
  }
  // Resolved here, so that run.json records the number of threads used.
  if (o.threads == 0) o.threads = cores_per_process();
  o.memory_given = memory_gib > 0.0;
  // Scaling by 2^30 turns GiB into bytes: 0.5 becomes 536870912. The option's upper limit of 2^20
  // GiB gives 2^50 bytes, well within a 64-bit size.
  o.memory_bytes = o.memory_given ? static_cast<std::size_t>(std::ldexp(memory_gib, 30))
                                  : default_memory(processes_on_this_machine());
  // Copied only after a thread count of 0 has been replaced, so reading the samples uses the same
  // number as the rest of the run.
  o.samples.threads = o.threads;
  return std::nullopt;
}

}  // namespace zmap
