/*
 * Decodes a PLINK fileset into sites for a GenotypeSink. read_bim and read_fam turn the two text
 * files into variants and individual IDs, whose counts the library needs to open the bed.
 * read_fileset gets the bed through a callable, so that files on disk and bytes in memory share
 * all the other steps. decode_bed then unpacks two bits per genotype, variant by variant, and uses
 * the last byte of each variant to notice a .fam that does not fit the bed.
 */
#include "input/plink_reader.hpp"

#include <charconv>
#include <memory>
#include <new>
#include <vector>

#include "errors.hpp"
#include "input/text_lines.hpp"
#include "zonaris_analysis.h"

namespace zmap {

namespace {

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The fields of each non-blank line, which must number `count`.
template <class Row>
void each_row(std::string_view text, const std::string& path, std::size_t count,
              const char* const* names, Row row) {
  TextLines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    const std::vector<std::string_view> fields = blank_fields(line);
    if (fields.empty()) continue;
    if (fields.size() != count) {
      std::string expected;
      for (std::size_t f = 0; f < count; ++f) expected += (f ? ", " : "") + std::string(names[f]);
      // The missing field is named by position: 4 fields in a .bim line point at names[4], A1. A
      // line with too many fields has no such entry, hence the test before indexing.
      input_error(
          path + ":" + std::to_string(lines.number()) + ": " + std::to_string(fields.size()) +
          " fields where a line has " + std::to_string(count) + " (" + expected + ")" +
          (fields.size() < count ? "; field '" + std::string(names[fields.size()]) + "' is missing"
                                 : ""));
    }
    row(fields, lines.number());
  }
}

struct Variant {
  std::string name;
  std::string a1, a2;
  std::string chromosome;
  long long position = 0;
};

// The order of the lines is kept, as decode_bed pairs entry v with the bed's block of bytes number
// v.
std::vector<Variant> read_bim(std::string_view text, const std::string& path) {
  static const char* const names[] = {"chromosome", "ID", "cM", "position", "A1", "A2"};
  std::vector<Variant> variants;
  each_row(text, path, 6, names, [&](const std::vector<std::string_view>& f, std::size_t line) {
    // from_chars alone would accept a leading minus sign. With digits only, what is left to refuse
    // below is a number too large for a long long, above 9223372036854775807.
    if (f[3].find_first_not_of("0123456789") != std::string_view::npos) {
      input_error(path + ":" + std::to_string(line) + ": field 'position' (4): " + quoted(f[3]) +
                  " is not a whole number");
    }
    Variant v;
    // A variant whose ID is "." is named by its place: chromosome 2, position 1500 becomes
    // "2:1500".
    v.name = f[1] == "." ? std::string(f[0]) + ":" + std::string(f[3]) : std::string(f[1]);
    v.a1 = std::string(f[4]);
    v.a2 = std::string(f[5]);
    v.chromosome = std::string(f[0]);
    const auto [end, error] = std::from_chars(f[3].data(), f[3].data() + f[3].size(), v.position);
    if (error != std::errc() || end != f[3].data() + f[3].size()) {
      input_error(path + ":" + std::to_string(line) + ": field 'position' (4): " + quoted(f[3]) +
                  " is not a position this program can hold");
    }
    variants.push_back(std::move(v));
  });
  if (variants.empty()) input_error(path + ": the file lists no variant");
  return variants;
}

// The order of the lines gives each individual its place in the bed's bytes, so it must not
// change. With fid_iid, family F1 and individual 7 give "F1_7".
std::vector<std::string> read_fam(std::string_view text, const std::string& path, PlinkId ids) {
  static const char* const names[] = {"FID", "IID", "father", "mother", "sex", "phenotype"};
  std::vector<std::string> out;
  each_row(text, path, 6, names, [&](const std::vector<std::string_view>& f, std::size_t) {
    out.push_back(ids == PlinkId::fid_iid ? std::string(f[0]) + "_" + std::string(f[1])
                                          : std::string(f[1]));
  });
  if (out.empty()) input_error(path + ": the file lists no individual");
  return out;
}

}  // namespace

PlinkPaths plink_paths(const std::string& path) {
  // The path may be the .bed itself or the bare prefix: "pop.bed" and "pop" name the same three
  // files.
  const std::string prefix = ends_with(path, ".bed") ? path.substr(0, path.size() - 4) : path;
  return {prefix + ".bed", prefix + ".bim", prefix + ".fam"};
}

namespace {

// The bed's variants, decoded for the sink: the library checked the bytes
// (magic, order, size) when it mapped or wrapped them.
void decode_bed(const zna_bed* bed, const std::vector<Variant>& variants,
                const std::vector<std::string>& individuals, const PlinkPaths& paths,
                GenotypeSink& sink) {
  const zna_genotypes& genotypes = *zna_bed_genotypes(bed);
  const std::uint64_t n = individuals.size();
  const auto block = static_cast<std::uint64_t>(genotypes.stride);
  const auto* codes = static_cast<const unsigned char*>(genotypes.codes);
  // Goes before any site, since GenotypeCoder throws on a site that comes before the individuals.
  sink.individuals(individuals);
  // Two bits an individual, lowest first: 00 homozygous A1, 01 missing,
  // 10 heterozygous, 11 homozygous A2. Allele index 0 is A2, 1 is A1.
  static const int pair[4][2] = {{1, 1}, {-1, -1}, {0, 1}, {0, 0}};
  SiteCalls site;
  site.alleles.resize(2 * n);
  // The bits after the last individual of each variant are zero in a bed
  // file, so that a .fam a line or two off, which the file's size cannot
  // tell, shows there: a short one leaves genotypes in them, a long one
  // reads them as an individual homozygous for A1 at every variant (told
  // from a real one only over more than one variant).
  const unsigned used_bits = 2 * static_cast<unsigned>(n % 4);
  // With 6 individuals the last byte holds two of them in its low 4 bits, so padding is 0xf0. With
  // 8 the byte is full, padding is 0 and the test below cannot fire.
  const unsigned padding = used_bits == 0 ? 0u : (0xffu << used_bits) & 0xffu;
  // A last individual alone in its byte would have added that byte.
  const unsigned last_shift = 2 * static_cast<unsigned>((n - 1) % 4);
  // Assumed until one nonzero genotype of the last individual disproves it. With 6 individuals the
  // shift is 2 and the test applies. With 5 it is 0: the fifth has a byte of its own, and one line
  // too many would already show in the size of the file.
  bool last_reads_as_padding = last_shift != 0;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const unsigned char* bytes = codes + v * block;
    const unsigned char last_byte = bytes[block - 1];
    if ((last_byte & padding) != 0) {
      input_error(paths.bed + ": variant " + std::to_string(v + 1) + " ('" + variants[v].name +
                  "') has genotypes after the " + std::to_string(n) + " individuals of " +
                  paths.fam + ", in the bits a bed file leaves zero: " + paths.fam +
                  " lists fewer individuals than the bed holds");
    }
    if (((last_byte >> last_shift) & 3u) != 0) last_reads_as_padding = false;
    for (std::uint64_t k = 0; k < n; ++k) {
      const unsigned char byte = bytes[k / 4];
      // Individual 5 sits in byte 1, bits 2 and 3: a byte of 0x0c shifted right by 2 gives 3, so
      // both copies are A2.
      const unsigned bits = (byte >> (2 * (k % 4))) & 3u;
      site.alleles[2 * k] = pair[bits][0];
      site.alleles[2 * k + 1] = pair[bits][1];
    }
    site.name = variants[v].name;
    site.where = "variant " + std::to_string(v + 1);
    site.chromosome = variants[v].chromosome;
    site.position = variants[v].position;
    // Follows the allele indices of pair: index 0, A2, is labelled "1", and index 1, A1, is
    // labelled "2".
    site.labels = {"1", "2"};
    sink.site(site);
  }
  // This is known only after every variant has gone to the sink, so what the sink gathered must
  // not be used when it throws. read_genotype_file keeps to that by calling finish() only after
  // the reader returns.
  if (last_reads_as_padding && variants.size() > 1) {
    input_error(paths.fam + ": its last individual, '" + individuals.back() +
                "', reads as homozygous for A1 at every one of the " +
                std::to_string(variants.size()) + " variants of " + paths.bed +
                ", as the zero bits after the last individual of a bed file do: " + paths.fam +
                " lists more individuals than the bed holds");
  }
}

struct BedClose {
  void operator()(zna_bed* bed) const { zna_bed_close(bed); }
};

// Reads the bim and fam, then has `open` map or wrap the bed for their counts.
template <class Open>
void read_fileset(std::string_view bim, std::string_view fam, const PlinkPaths& paths, PlinkId ids,
                  GenotypeSink& sink, const Open& open) {
  const std::vector<Variant> variants = read_bim(bim, paths.bim);
  const std::vector<std::string> individuals = read_fam(fam, paths.fam, ids);
  zna_bed* made = nullptr;
  zna_error error;
  const int status = open(static_cast<std::int64_t>(individuals.size()),
                          static_cast<std::int64_t>(variants.size()), &made, &error);
  // Running out of memory is no fault of the input, so it is passed on as bad_alloc rather than as
  // an input error.
  if (status == ZNA_ERR_NOMEM) throw std::bad_alloc();
  if (status != ZNA_OK) input_error(error.message);
  // Closes the bed on every way out, including an input error thrown by decode_bed, and keeps it
  // open while decode_bed reads the codes through it.
  const std::unique_ptr<zna_bed, BedClose> bed(made);
  decode_bed(bed.get(), variants, individuals, paths, sink);
}

}  // namespace

// Works on bytes already in memory, with the paths used for messages alone. The three buffers must
// stay in place until the call returns.
void parse_plink(std::string_view bed, std::string_view bim, std::string_view fam,
                 const PlinkPaths& paths, PlinkId ids, GenotypeSink& sink) {
  read_fileset(bim, fam, paths, ids, sink,
               [&](std::int64_t n_ind, std::int64_t n_loci, zna_bed** made, zna_error* error) {
                 return zna_bed_wrap(bed.data(), bed.size(), paths.bed.c_str(), n_ind, n_loci, made,
                                     error);
               });
}

// Reads the two text files whole and leaves the bed to the library. The strings must live through
// read_fileset, which is given views of them.
void read_plink(const PlinkPaths& paths, PlinkId ids, GenotypeSink& sink) {
  const std::string bim = read_text_file(paths.bim);
  const std::string fam = read_text_file(paths.fam);
  read_fileset(bim, fam, paths, ids, sink,
               [&](std::int64_t n_ind, std::int64_t n_loci, zna_bed** made, zna_error* error) {
                 return zna_bed_open(paths.bed.c_str(), n_ind, n_loci, made, error);
               });
}

}  // namespace zmap
