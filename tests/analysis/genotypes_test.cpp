// Compact genotypes against the doubles they stand for. The double form is
// built here straight from each genotype's allele calls (the carried alleles
// of a locus numbered in index order, codes running on from locus to locus,
// as zonaris-map codes them), and every compact layout of the same calls must
// give its map, bandwidth score and permutation test to the byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/scene.hpp"
#include "support/bits.hpp"
#include "support/kernel_paths.hpp"
#include "zonaris_analysis.h"

namespace zonaris::test {
namespace {

// Genotype calls: per locus, per individual, the two allele indices (-1
// missing) among the locus's `labels`.
struct Calls {
  int n = 0;
  // All x first, then all y: 2n values.
  std::vector<double> coords;
  std::vector<int> labels;                         // per locus
  std::vector<std::vector<std::array<int, 2>>> g;  // [locus][individual]
  // Loci one after another, each taking bed_stride bytes, which is more than its genotypes fill.
  std::vector<std::uint8_t> bed;                   // the bed's bytes, when there is one
  std::int64_t bed_stride = 0;
  double extent = 5.0;  // of the square the grid spans
  double bandwidth = 1.1;
};

// One form of the calls, with what zna_samples points at.
struct Form {
  int layout = -1;  // -1: doubles
  // Column-major, two columns of n values per locus, with 0 for a missing copy.
  std::vector<double> data;
  // Holds either allele numbers (two per genotype) or dosages (one per genotype), as `layout`
  // says.
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> words;
  // Alleles carried by someone at each locus, which can be fewer than the locus's labels.
  std::vector<int> n_alleles;
  // Kept in the form because zna_samples holds only a pointer to it.
  zna_genotypes genotypes;
  // Both strides stay 0 for codes packed without gaps, locus after locus.
  std::int64_t stride = 0;
  std::int64_t individual_stride = 0;

  // Leaves s pointing into this form and into c, so both must outlive s, and their vectors must
  // not be resized in between. A copied form still has the pointers of the one it came from until
  // point() is called on it.
  void point(zna_samples& s, const Calls& c) {
    zna_samples_defaults(&s);
    s.kind = ZNA_CODOMINANT;
    s.n_ind = c.n;
    s.coords = c.coords.data();
    if (layout < 0) {
      // Two columns per locus, so 45 loci give 90.
      s.n_col = static_cast<int>(data.size() / static_cast<std::size_t>(c.n));
      s.data = data.data();
      s.n_alleles = n_alleles.data();
      return;
    }
    zna_genotypes_defaults(&genotypes);
    genotypes.layout = layout;
    genotypes.n_ind = c.n;
    genotypes.n_loci = static_cast<std::int64_t>(c.g.size());
    genotypes.stride = stride;
    genotypes.individual_stride = individual_stride;
    // A bed's codes live in the calls, not in the form; `codes` is untyped, and `layout` alone
    // tells how to read it.
    genotypes.codes = layout == ZNA_GENOTYPES_BED2    ? static_cast<const void*>(c.bed.data())
                      : layout == ZNA_GENOTYPES_WORDS ? static_cast<const void*>(words.data())
                                                      : static_cast<const void*>(bytes.data());
    // In these layouts a locus has the two alleles A1 and A2 by definition, so no counts are
    // given; a bed that comes with counts is refused, as AreRefusedByField checks.
    const bool counted = layout == ZNA_GENOTYPES_BED2 || layout == ZNA_GENOTYPES_DOSAGE;
    genotypes.n_alleles = counted ? nullptr : n_alleles.data();
    s.genotypes = &genotypes;
  }
};

// Biallelic calls as copies of allele index 0 (A2) per genotype, missing 3
// or 0xFF (an int8 -1) in turn; an individuals x loci matrix column-major,
// or row-major.
Form dosage_of(const Calls& c, bool row_major) {
  Form f;
  f.layout = ZNA_GENOTYPES_DOSAGE;
  const std::size_t n = static_cast<std::size_t>(c.n);
  const std::size_t loci = c.g.size();
  f.bytes.resize(n * loci);
  for (std::size_t l = 0; l < loci; ++l) {
    for (std::size_t k = 0; k < n; ++k) {
      const auto& calls = c.g[l][k];
      // A missing genotype is {-1, -1} and would count 0 copies here, which is why its sign is
      // tested before this count is stored.
      const int copies = (calls[0] == 0) + (calls[1] == 0);
      // Alternating by k + l puts both spellings of missing into the same panel.
      const std::uint8_t missing = (k + l) % 2 == 0 ? 3 : 0xFF;
      // With 198 individuals and 40 loci, individual 2 at locus 3 is byte 2 * 40 + 3 = 83
      // row-major and byte 3 * 198 + 2 = 596 column-major.
      f.bytes[row_major ? k * loci + l : l * n + k] =
          calls[0] < 0 ? missing : static_cast<std::uint8_t>(copies);
    }
  }
  // In a row the next locus is one byte on, and the same locus of the next individual is a whole
  // row on.
  if (row_major) {
    f.stride = 1;
    f.individual_stride = static_cast<std::int64_t>(loci);
  }
  return f;
}

// Builds the doubles, bytes and words in one pass over the calls, whichever of them `layout` will
// use, so the three forms share one numbering of the alleles.
Form form_of(const Calls& c, int layout) {
  Form f;
  f.layout = layout;
  // The bytes are already in c.bed, where point() finds them. n_alleles stays empty, so a caller
  // that needs the counts of a bed panel must build another form.
  if (layout == ZNA_GENOTYPES_BED2) {
    f.stride = c.bed_stride;
    return f;
  }
  const std::size_t n = static_cast<std::size_t>(c.n);
  // The code of the current locus's first carried allele in the doubles. It starts at 1 because 0
  // means missing.
  int next_code = 1;
  for (std::size_t l = 0; l < c.g.size(); ++l) {
    // Used twice: first as a flag for each label that someone carries, then as that label's number
    // among the carried ones. Flags 1, 0, 1, 1 become 1, 0, 2, 3, with `carried` ending at 3.
    std::vector<int> number(static_cast<std::size_t>(c.labels[l]), 0);
    for (const auto& calls : c.g[l]) {
      for (const int a : calls) {
        if (a >= 0) number[static_cast<std::size_t>(a)] = 1;
      }
    }
    int carried = 0;
    for (int& x : number) x = x != 0 ? ++carried : 0;
    // 0 for a locus at which no one was called.
    f.n_alleles.push_back(carried);
    // The copy is the outer loop because the columns are contiguous: all first copies of the
    // locus, then all second copies.
    for (int copy = 0; copy < 2; ++copy) {
      for (std::size_t k = 0; k < n; ++k) {
        const int a = c.g[l][k][static_cast<std::size_t>(copy)];
        const int within = a < 0 ? 0 : number[static_cast<std::size_t>(a)];
        // Codes in the doubles run on across loci, while bytes and words start again at 1 in each.
        // With next_code 4, the locus's second carried allele is 5 here and 2 there.
        f.data.push_back(within == 0 ? 0.0 : next_code + within - 1);
        f.bytes.push_back(static_cast<std::uint8_t>(within));
        f.words.push_back(static_cast<std::uint32_t>(within));
      }
    }
    // Labels that no one carries take no code, so the codes have no gaps.
    next_code += carried;
  }
  return f;
}

// The bed genotype of individual k: 00 A1A1, 01 missing, 10 A2A1, 11 A2A2,
// allele index 0 being A2 and 1 A1.
std::array<int, 2> bed_call(unsigned bits) {
  static const std::array<int, 2> calls[4] = {{1, 1}, {-1, -1}, {0, 1}, {0, 0}};
  return calls[bits];
}

// Individual k sits in byte k / 4, the first individual in the lowest two bits: k = 5 is bits 2
// and 3 of byte 1. Both alleles count as labels even if just one is carried; form_of sorts that
// out. c.bed is not touched, so `bytes` may point into it.
void add_bed_locus(Calls& c, const std::uint8_t* bytes) {
  c.labels.push_back(2);
  c.g.emplace_back();
  for (int k = 0; k < c.n; ++k)
    c.g.back().push_back(bed_call((bytes[k / 4] >> (2 * (k % 4))) & 3u));
}

// Binary mode keeps a bed's bytes as they are. A file that cannot be opened reads as an empty
// string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bundled SNP sample, each locus in a stride of one byte more than it
// needs, which holds junk, as do the padding bits: neither may be read.
Calls bundled_snps() {
  Calls c;
  c.extent = 60.0;
  c.bandwidth = 12.0;
  std::map<std::string, std::pair<double, double>> where;
  std::istringstream coordinates(read_file(ZONARIS_EXAMPLES "/coordinates.csv"));
  std::string line;
  // Drops the header line, whose fields are not numbers.
  std::getline(coordinates, line);
  while (std::getline(coordinates, line)) {
    std::istringstream fields(line);
    std::string id, x, y;
    std::getline(fields, id, ',');
    std::getline(fields, x, ',');
    std::getline(fields, y, ',');
    where[id] = {std::stod(x), std::stod(y)};
  }
  // The fam file sets the order of the individuals, which is the order of the genotypes within
  // each bed locus. Coordinates are therefore looked up by id and not taken in the order of their
  // own file; an id without coordinates throws.
  std::istringstream fam(read_file(ZONARIS_EXAMPLES "/snp.fam"));
  std::vector<double> ys;
  while (std::getline(fam, line)) {
    std::istringstream fields(line);
    std::string family, id;
    fields >> family >> id;
    c.coords.push_back(where.at(id).first);
    ys.push_back(where.at(id).second);
  }
  c.coords.insert(c.coords.end(), ys.begin(), ys.end());
  c.n = static_cast<int>(ys.size());
  const std::string bed = read_file(ZONARIS_EXAMPLES "/snp.bed");
  // Four genotypes a byte, rounded up: 198 individuals take 201 / 4 = 50 bytes, so the stride is
  // 51.
  const std::size_t packed = (static_cast<std::size_t>(c.n) + 3) / 4;
  c.bed_stride = static_cast<std::int64_t>(packed + 1);
  // The first 3 bytes of the file are its magic bytes, not genotypes.
  const std::size_t loci = (bed.size() - 3) / packed;
  for (std::size_t l = 0; l < loci; ++l) {
    const auto* locus = reinterpret_cast<const std::uint8_t*>(bed.data() + 3 + l * packed);
    c.bed.insert(c.bed.end(), locus, locus + packed);
    c.bed.push_back(0xA5);
    // The junk byte is already in place, so the locus's last real byte is the one before it. For
    // 198 individuals, 198 % 4 = 2 and the shift by 4 sets the upper four bits. Without padding
    // the mask would cover four real genotypes, hence the condition.
    if (c.n % 4 != 0)
      c.bed[c.bed.size() - 2] |= static_cast<std::uint8_t>(0xFFu << (2 * (c.n % 4)));
    // The pointer is taken afresh for each locus, since the insertions above may have moved the
    // buffer.
    add_bed_locus(c, c.bed.data() + l * (packed + 1));
  }
  return c;
}

// Loci of 1 to 6 labels, some never carried, a tenth of the copies missing,
// on individuals at a few shared sites.
Calls random_codominant() {
  Calls c;
  // A fixed seed, so that a failure can be repeated.
  std::mt19937_64 random(28);
  c.n = 61;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Each coordinate is one of 0, 0.5, up to 4.5, so individuals can share a site. The first n
  // values are x and the rest y.
  for (int k = 0; k < 2 * c.n; ++k) c.coords.push_back(std::floor(10.0 * unit(random)) / 2.0);
  for (int l = 0; l < 45; ++l) {
    const int labels = 1 + static_cast<int>(random() % 6);
    c.labels.push_back(labels);
    c.g.emplace_back();
    for (int k = 0; k < c.n; ++k) {
      std::array<int, 2> calls{};
      // Each copy is drawn on its own, so a genotype can have one copy missing and the other
      // called.
      for (int& a : calls)
        a = unit(random) < 0.1 ? -1 : static_cast<int>(random() % static_cast<unsigned>(labels));
      c.g.back().push_back(calls);
    }
  }
  return c;
}

// Everything the three computations write, as bytes.
struct Outputs {
  // Every number goes into one vector in a fixed order, so two runs are compared whole. Only
  // outputs gathered by the same code can be compared.
  std::vector<double> values;
  std::vector<std::int32_t> status;
};

void expect_same(const Outputs& expected, const Outputs& got) {
  EXPECT_TRUE(same_bits(expected.values, got.values));
  EXPECT_EQ(expected.status, got.status);
}

// Runs the map, the bandwidth score under both criteria and the permutation test on the same
// samples. Variable 0 analyses all loci together; otherwise `variable` counts loci from 1 and
// `allele` is a code as the doubles number them, whatever the layout.
Outputs compute(const zna_samples& samples, const Calls& c, int variable, int allele) {
  MapCall call;
  call.samples = samples;
  call.span(0.0, c.extent, 9, 0.0, c.extent, 7);
  call.options.bandwidth = c.bandwidth;
  call.options.analysis = variable > 0 ? ZNA_VARIABLE : ZNA_SYSTEMIC;
  call.options.variable = variable;
  call.options.allele = allele;
  zna_error error;
  Outputs o;
  EXPECT_EQ(call.run(nullptr, &error), ZNA_OK) << error.message;
  // Two maps with hardly a value in them would agree too easily.
  EXPECT_GT(call.count(ZNA_CELL_VALUE), 20);
  for (const auto* v : {&call.m, &call.a, &call.n_eff, &call.noise_scaled}) {
    o.values.insert(o.values.end(), v->begin(), v->end());
  }
  o.status = call.status;

  zna_bandwidth_options bandwidth;
  zna_bandwidth_options_defaults(&bandwidth);
  bandwidth.analysis = call.options.analysis;
  bandwidth.variable = variable;
  bandwidth.allele = allele;
  for (const int criterion : {ZNA_CRITERION_CV, ZNA_CRITERION_AICC}) {
    bandwidth.criterion = criterion;
    zna_bandwidth_evaluation e{};
    EXPECT_EQ(zna_bandwidth_score(&samples, &bandwidth, 1.3, 0, nullptr, &e, &error), ZNA_OK)
        << error.message;
    // The count of unsupported individuals or cells is stored as a double to fit the common
    // vector.
    o.values.insert(o.values.end(), {e.score, e.trace, static_cast<double>(e.unsupported)});
  }

  zna_permutation_options permutation;
  zna_permutation_options_defaults(&permutation);
  permutation.permutations = 199;
  // null_maxima takes one value per permutation, so its size must change together with
  // permutation.permutations.
  std::vector<double> p(call.cells()), p_fwer(call.cells()), q(call.cells()), maxima(199);
  zna_permutation_outputs tested;
  zna_permutation_outputs_defaults(&tested);
  tested.p = p.data();
  tested.p_fwer = p_fwer.data();
  tested.q = q.data();
  tested.null_maxima = maxima.data();
  // The map's values and status are already copied into o, so the test may write the surfaces
  // again.
  zna_surfaces surfaces = call.prepare();
  EXPECT_EQ(zna_permutation_test(&call.samples, &call.grid, &call.options, &permutation, nullptr,
                                 &surfaces, &tested, &error),
            ZNA_OK)
      << error.message;
  for (const auto* v : {&p, &p_fwer, &q, &maxima})
    o.values.insert(o.values.end(), v->begin(), v->end());
  o.values.push_back(tested.global_p);
  return o;
}

// The form is not const because point() fills its genotypes member. The samples point into f and
// c, which both last until the computations are done.
Outputs compute(Form& f, const Calls& c, int variable = 0, int allele = 0) {
  zna_samples s;
  f.point(s, c);
  return compute(s, c, variable, allele);
}

TEST(CompactGenotypes, GiveTheBytesOfTheDoublesOnTheBundledSnps) {
  const Calls c = bundled_snps();
  // Other tests here and the locus picked below rely on this shape.
  ASSERT_EQ(c.n, 198);
  ASSERT_EQ(c.g.size(), 40u);
  Form doubles = form_of(c, -1);
  const Outputs expected = compute(doubles, c);
  // Locus 7's second allele code.
  int code = 1;
  // Adds up the alleles of the six loci before it, giving the code of locus 7's first allele. If
  // each had two, that would be 13 and the second allele 14.
  for (int l = 0; l < 6; ++l) code += doubles.n_alleles[static_cast<std::size_t>(l)];
  // With one allele here, code + 1 would belong to locus 8.
  ASSERT_EQ(doubles.n_alleles[6], 2);
  const Outputs expected_single = compute(doubles, c, 7, code + 1);
  for (const int layout : {ZNA_GENOTYPES_BYTES, ZNA_GENOTYPES_WORDS, ZNA_GENOTYPES_BED2}) {
    SCOPED_TRACE(layout);
    Form f = form_of(c, layout);
    expect_same(expected, compute(f, c));
    expect_same(expected_single, compute(f, c, 7, code + 1));
  }
  for (const bool row_major : {false, true}) {
    SCOPED_TRACE(row_major ? "dosage, row-major" : "dosage, column-major");
    Form f = dosage_of(c, row_major);
    expect_same(expected, compute(f, c));
    expect_same(expected_single, compute(f, c, 7, code + 1));
  }
}

// The bundled bed, mapped by the library, maps as the doubles of its calls,
// and its view is the file's bytes after the magic ones.
TEST(CompactGenotypes, ABedFileMappedByTheLibraryGivesTheBytesOfTheDoubles) {
  const Calls c = bundled_snps();
  Form doubles = form_of(c, -1);
  const Outputs expected = compute(doubles, c);
  zna_bed* bed = nullptr;
  zna_error error;
  ASSERT_EQ(zna_bed_open(ZONARIS_EXAMPLES "/snp.bed", c.n, 40, &bed, &error), ZNA_OK)
      << error.message;
  // The view belongs to the bed, so everything that reads g or samples pointing to it must come
  // before zna_bed_close.
  const zna_genotypes* g = zna_bed_genotypes(bed);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->layout, ZNA_GENOTYPES_BED2);
  EXPECT_EQ(g->n_loci, 40);
  // No spare byte here, unlike the 51-byte stride of the calls' own copy: 198 genotypes fill 50
  // bytes.
  EXPECT_EQ(g->stride, 50);
  const std::string file = read_file(ZONARIS_EXAMPLES "/snp.bed");
  EXPECT_EQ(std::memcmp(g->codes, file.data() + 3, file.size() - 3), 0);
  zna_samples s;
  zna_samples_defaults(&s);
  s.kind = ZNA_CODOMINANT;
  s.n_ind = c.n;
  s.coords = c.coords.data();
  s.genotypes = g;
  expect_same(expected, compute(s, c, 0, 0));
  zna_bed_close(bed);
}

TEST(CompactGenotypes, ABedFileIsRefusedNamingItAndTheProblem) {
  // Three magic bytes and one byte of genotypes, right for one variant of four individuals.
  // Lengths are passed explicitly because a zero byte, as in one case below, would otherwise end
  // the string.
  const std::string good("\x6c\x1b\x01\xe4", 4);
  const struct {
    std::string bytes;
    // INT64_MAX individuals need 2^61 = 2305843009213693952 bytes a variant. That count has to
    // come out right although adding 3 before dividing by 4 would overflow, and the full product,
    // which does not fit, is reported as "more".
    std::int64_t n_ind, n_loci;
    // Part of the expected message, or empty where the bytes must be accepted.
    const char* says;
  } cases[] = {
      {good, 4, 1, ""},
      {good + std::string(1, '\0'), 4, 1,
       "t.bed: 5 bytes, but 1 variants of 4 individuals need 3 + 1 x 1 = 4"},
      {good, 5, 2, "t.bed: 4 bytes, but 2 variants of 5 individuals need 3 + 2 x 2 = 7"},
      {good, INT64_MAX, INT64_MAX, "x 2305843009213693952 = more"},
      {"\x6c\x1c\x01\xe4", 4, 1, "t.bed: not a PLINK 1 bed file"},
      {"\x6c\x1b", 4, 1, "t.bed: not a PLINK 1 bed file"},
      {std::string("\x6c\x1b\x00\xe4", 4), 4, 1,
       "t.bed: the genotypes are in individual-major order"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.says);
    zna_bed* bed = nullptr;
    zna_error error;
    const int status =
        zna_bed_wrap(k.bytes.data(), k.bytes.size(), "t.bed", k.n_ind, k.n_loci, &bed, &error);
    if (*k.says == '\0') {
      EXPECT_EQ(status, ZNA_OK) << error.message;
      // The view points into the caller's bytes and is no copy, so they must stay alive as long as
      // the bed.
      EXPECT_EQ(zna_bed_genotypes(bed)->codes, k.bytes.data() + 3);
    } else {
      EXPECT_EQ(status, ZNA_ERR_DATA);
      EXPECT_EQ(bed, nullptr);
      EXPECT_NE(std::string(error.message).find(k.says), std::string::npos) << error.message;
    }
    // Runs after a refusal too, when bed is still null.
    zna_bed_close(bed);
  }
  zna_bed* bed = nullptr;
  zna_error error;
  EXPECT_EQ(zna_bed_open("/nonexistent/t.bed", 4, 1, &bed, &error), ZNA_ERR_DATA);
  EXPECT_NE(std::string(error.message).find("/nonexistent/t.bed: cannot open the file"),
            std::string::npos)
      << error.message;
  // No individuals is an error of the argument, reported by its name, and not one of the data.
  EXPECT_EQ(zna_bed_wrap(good.data(), good.size(), "t.bed", 0, 1, &bed, &error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "n_ind");
}

TEST(CompactGenotypes, GiveTheBytesOfTheDoublesOnARandomPanel) {
  const Calls c = random_codominant();
  Form doubles = form_of(c, -1);
  const Outputs expected = compute(doubles, c);
  for (const int layout : {ZNA_GENOTYPES_BYTES, ZNA_GENOTYPES_WORDS}) {
    SCOPED_TRACE(layout);
    Form f = form_of(c, layout);
    expect_same(expected, compute(f, c));
    // Within a stride wider than the locus.
    Form wide = f;
    // 2 * 61 = 122 codes, so the wide stride is 125. It counts elements, not bytes, which is why
    // the same value serves the bytes and the words.
    const std::ptrdiff_t per_locus = 2 * c.n;
    wide.stride = static_cast<std::int64_t>(per_locus + 3);
    wide.bytes.clear();
    wide.words.clear();
    for (std::ptrdiff_t l = 0; l < static_cast<std::ptrdiff_t>(c.g.size()); ++l) {
      wide.bytes.insert(wide.bytes.end(), f.bytes.begin() + l * per_locus,
                        f.bytes.begin() + (l + 1) * per_locus);
      wide.words.insert(wide.words.end(), f.words.begin() + l * per_locus,
                        f.words.begin() + (l + 1) * per_locus);
      // The filler is far above any allele count in this panel, so a reader that strayed into the
      // gap would meet a code out of range.
      wide.bytes.insert(wide.bytes.end(), 3, 0xEE);
      wide.words.insert(wide.words.end(), 3, 0xEEEEu);
    }
    expect_same(expected, compute(wide, c));
  }
}

TEST(CompactGenotypes, AreRefusedByField) {
  const Calls c = random_codominant();
  struct Case {
    const char* what;
    // Gets the samples and genotypes already pointed at valid data, and the bytes behind them, and
    // spoils one thing.
    void (*change)(zna_samples&, zna_genotypes&, std::vector<std::uint8_t>&);
    int status;
    const char* argument;
    // Both from 0, the place of a bad value; -1 where the error is not about a single value.
    long long row, column;
  };
  const Case cases[] = {
      {"a code beyond the locus's alleles",
       [](zna_samples&, zna_genotypes& g, std::vector<std::uint8_t>& bytes) {
         // Locus 3, second copy, individual 5: byte 3 * 122 + 61 + 5. With two columns per locus
         // that is column 2 * 3 + 1 = 7, row 5.
         bytes[3 * 2 * 61 + 61 + 5] = static_cast<std::uint8_t>(g.n_alleles[3] + 1);
       },
       ZNA_ERR_DATA, "genotypes", 5, 7},
      {"data beside the genotypes",
       [](zna_samples& s, zna_genotypes&, std::vector<std::uint8_t>&) { s.data = s.coords; },
       ZNA_ERR_ARGUMENT, "data", -1, -1},
      {"dominant scores",
       [](zna_samples& s, zna_genotypes&, std::vector<std::uint8_t>&) { s.kind = ZNA_DOMINANT; },
       ZNA_ERR_ARGUMENT, "genotypes", -1, -1},
      {"a stride below a locus",
       [](zna_samples&, zna_genotypes& g, std::vector<std::uint8_t>&) { g.stride = 2 * 61 - 1; },
       ZNA_ERR_ARGUMENT, "genotypes", -1, -1},
      {"a bed with allele counts",
       [](zna_samples&, zna_genotypes& g, std::vector<std::uint8_t>&) {
         // The allele counts of the bytes form are still set, and a bed must come without them.
         g.layout = ZNA_GENOTYPES_BED2;
       },
       ZNA_ERR_ARGUMENT, "genotypes", -1, -1},
      {"another individual count",
       [](zna_samples&, zna_genotypes& g, std::vector<std::uint8_t>&) { g.n_ind = 60; },
       ZNA_ERR_ARGUMENT, "genotypes", -1, -1},
      {"255 alleles in a byte",
       [](zna_samples&, zna_genotypes& g, std::vector<std::uint8_t>&) {
         // The pointer leads to the form's own vector, which is not const, so writing through it
         // is allowed.
         const_cast<int*>(g.n_alleles)[2] = 255;
       },
       ZNA_ERR_ARGUMENT, "n_alleles", -1, -1},
      {"a dosage that is no count of copies",
       [](zna_samples&, zna_genotypes& g, std::vector<std::uint8_t>& bytes) {
         // The bytes are reread as one dosage per genotype. Taking them modulo 3 makes each a
         // valid count, so the 4 is the only bad value: byte 2 * 61 + 9 is individual 9 at locus
         // 2, and the column is the locus itself, since a dosage has one column per locus.
         g.layout = ZNA_GENOTYPES_DOSAGE;
         g.n_alleles = nullptr;
         for (auto& b : bytes) b = static_cast<std::uint8_t>(b % 3);
         bytes[2 * 61 + 9] = 4;
       },
       ZNA_ERR_DATA, "genotypes", 9, 2},
      {"n_col other than the loci's columns",
       [](zna_samples& s, zna_genotypes&, std::vector<std::uint8_t>&) { s.n_col = 4; },
       ZNA_ERR_ARGUMENT, "n_col", -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh form for each case, so that no change reaches the next one. The change has to follow
    // point(), which would overwrite it.
    Form f = form_of(c, ZNA_GENOTYPES_BYTES);
    zna_samples s;
    f.point(s, c);
    k.change(s, f.genotypes, f.bytes);
    zna_error error;
    EXPECT_EQ(zna_check_samples(&s, nullptr, &error), k.status) << error.message;
    EXPECT_STREQ(error.argument, k.argument) << error.message;
    EXPECT_EQ(error.row, k.row);
    EXPECT_EQ(error.column, k.column);
  }
}

TEST(CompactGenotypes, NumberTheAllelesTheirGenotypesCarry) {
  // Five individuals, two bytes a locus, the second's padding bits set (and
  // unread): A1A1 only; A2A1 and missing; A2A2 only; every one missing.
  const std::uint8_t bed[] = {0x00, 0xFC, 0x56, 0xFD, 0xFF, 0xFF, 0x55, 0xFD};
  zna_genotypes g;
  zna_genotypes_defaults(&g);
  g.layout = ZNA_GENOTYPES_BED2;
  g.n_ind = 5;
  g.n_loci = 4;
  g.codes = bed;
  g.stride = 2;
  // Two entries per locus: the number of A2, then of A1.
  int numbers[8];
  zna_error error;
  ASSERT_EQ(zna_genotypes_numbers(&g, numbers, &error), ZNA_OK) << error.message;
  // 0 marks an allele that no one carries. The first locus has only A1, which is therefore number
  // 1; the second has both, A2 first; the third has only A2; the last has neither.
  EXPECT_EQ(std::vector<int>(numbers, numbers + 8), (std::vector<int>{0, 1, 1, 2, 1, 0, 0, 0}));
  g.layout = ZNA_GENOTYPES_BYTES;
  EXPECT_EQ(zna_genotypes_numbers(&g, numbers, &error), ZNA_ERR_ARGUMENT);
}

// The map of a panel in passes over blocks of loci, each block's carrier
// lists within memory_bytes, against its map in one pass: the same bytes on
// any threads and tiles, the passes reported, progress over all of them.
TEST(CompactGenotypes, MapInPassesGivesTheBytesOfOnePass) {
  struct Progress {
    long long done = 0, total = 0;
    // Static, so that it can be passed as a plain function pointer; `self` is the Progress given
    // as progress_user.
    static int record(void* self, long long done, long long total) {
      auto* p = static_cast<Progress*>(self);
      // The count must not start over when a new pass begins.
      EXPECT_GE(done, p->done);
      p->done = done;
      p->total = total;
      return 1;
    }
  };
  // The map of the form over the calls' grid, under a budget of `memory`.
  const auto prepare = [](Form& f, const Calls& c, MapCall& call, zna_run_options& run,
                          std::size_t memory, int neighbours = 0) {
    // The samples point into f and c, so the caller's form and calls have to outlive `call`.
    f.point(call.samples, c);
    call.span(0.0, c.extent, 9, 0.0, c.extent, 7);
    call.options.bandwidth = c.bandwidth;
    call.options.neighbours = neighbours;
    zna_run_options_defaults(&run);
    run.memory_bytes = memory;
  };
  // Gathers the map's outputs only, so its results can be compared with each other but not with
  // those of compute().
  const auto map = [&prepare](Form& f, const Calls& c, std::size_t memory, int neighbours,
                              int threads, int tile, std::int32_t& passes, Progress& progress) {
    MapCall call;
    zna_run_options run;
    prepare(f, c, call, run, memory, neighbours);
    run.threads = threads;
    run.tile_cells = tile;
    run.progress = Progress::record;
    run.progress_user = &progress;
    zna_surfaces out = call.prepare();
    out.passes = &passes;
    zna_error error;
    EXPECT_EQ(zna_map(&call.samples, &call.grid, &call.options, &run, &out, &error), ZNA_OK)
        << error.message;
    EXPECT_GT(call.count(ZNA_CELL_VALUE), 20);
    Outputs o;
    for (const auto* v : {&call.m, &call.a, &call.n_eff, &call.noise_scaled})
      o.values.insert(o.values.end(), v->begin(), v->end());
    o.status = call.status;
    return o;
  };
  struct Case {
    const char* what;
    Calls calls;
    int layout;
    std::size_t memory;  // a few loci's lists
    int neighbours;      // the adaptive kernel's k, or 0
  };
  const Case cases[] = {
      {"bundled SNPs, bed", bundled_snps(), ZNA_GENOTYPES_BED2, 4000, 0},
      {"bundled SNPs, a locus a pass, adaptive", bundled_snps(), ZNA_GENOTYPES_BYTES, 900, 12},
      {"random panel, doubles", random_codominant(), -1, 2000, 0},
      {"random panel, words", random_codominant(), ZNA_GENOTYPES_WORDS, 700, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Form f = form_of(k.calls, k.layout);
    std::int32_t passes = 0;
    Progress one;
    // The reference: a budget of 0 sets no limit, so all loci go in one pass, on one thread.
    const Outputs expected = map(f, k.calls, 0, k.neighbours, 1, 0, passes, one);
    EXPECT_EQ(passes, 1);
    for (const auto& [threads, tile] : {std::pair{1, 0}, std::pair{4, 5}}) {
      Progress progress;
      expect_same(expected,
                  map(f, k.calls, k.memory, k.neighbours, threads, tile, passes, progress));
      // Shows that the budget really splits the panel; otherwise the comparison would prove
      // nothing about passes.
      EXPECT_GT(passes, 3);
      // The total covers all passes from the start: if one pass counted 63 steps, four would count
      // 252.
      EXPECT_EQ(progress.total, passes * one.total);
      EXPECT_EQ(progress.done, progress.total);
    }
    for (const int block_cells : {0, 3}) {
      on_every_kernel_path(block_cells, [&](const char* path) {
        SCOPED_TRACE(testing::Message() << path << ", blocks of " << block_cells);
        Progress progress;
        expect_same(expected, map(f, k.calls, k.memory, k.neighbours, 4, 5, passes, progress));
      });
    }
    // What a host plans with: the same passes, each within the budget.
    const std::vector<int> n_alleles = form_of(k.calls, -1).n_alleles;
    // The first field is the struct's own size; the call fills in the rest.
    zna_map_passes planned{sizeof planned, 0, 0, 0};
    zna_error error;
    ASSERT_EQ(
        zna_map_passes_of(k.calls.n, n_alleles.data(), static_cast<long long>(n_alleles.size()),
                          k.memory, &planned, &error),
        ZNA_OK)
        << error.message;
    // `passes` still holds the count of the last run under the budget.
    EXPECT_EQ(planned.passes, passes);
    EXPECT_LE(planned.largest_bytes, k.memory);
    // All the lists together exceed the budget, so a single pass could not have held them.
    EXPECT_GT(planned.total_bytes, k.memory);
  }

  // A budget below one locus's lists is refused; so are the bandwidth score
  // and the permutation test, which hold every locus's lists at once, under
  // a budget that would take passes.
  const Calls c = random_codominant();
  Form f = form_of(c, ZNA_GENOTYPES_BYTES);
  MapCall call;
  zna_run_options run;
  prepare(f, c, call, run, 100);
  zna_error error;
  EXPECT_EQ(call.run(&run, &error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "memory_bytes") << error.message;

  // Enough for a map in passes, but not for all loci at once. The samples in `call` are unchanged,
  // so only the budget can be the reason for a refusal.
  run.memory_bytes = 2000;
  zna_bandwidth_options bandwidth;
  zna_bandwidth_options_defaults(&bandwidth);
  zna_bandwidth_evaluation e{};
  EXPECT_EQ(zna_bandwidth_score(&call.samples, &bandwidth, 1.3, 0, &run, &e, &error),
            ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "memory_bytes") << error.message;
  EXPECT_NE(std::string(error.message).find("the bandwidth score"), std::string::npos);

  zna_permutation_options permutation;
  zna_permutation_options_defaults(&permutation);
  permutation.permutations = 9;
  std::vector<double> p(call.cells()), p_fwer(call.cells()), q(call.cells());
  zna_permutation_outputs tested;
  zna_permutation_outputs_defaults(&tested);
  tested.p = p.data();
  tested.p_fwer = p_fwer.data();
  tested.q = q.data();
  zna_surfaces surfaces = call.prepare();
  EXPECT_EQ(zna_permutation_test(&call.samples, &call.grid, &call.options, &permutation, &run,
                                 &surfaces, &tested, &error),
            ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "memory_bytes") << error.message;
  EXPECT_NE(std::string(error.message).find("the permutation test"), std::string::npos);
  EXPECT_EQ(call.status[0], 99) << "refused before mapping";
}

// More than 2^31 genotypes in a bed's 2 bits: loci no one was called at
// carry no allele and add nothing, so the polymorphic loci after element 2^31
// map as they do alone.
TEST(CompactGenotypes, ReachBeyondTwoToThe31Genotypes) {
  constexpr int n = 1024;
  // 2^31 / 1024 = 2097152 loci hold 2^31 genotypes; with 1000 more, the first called locus starts
  // at genotype 2148507648, beyond the range of a signed 32-bit index.
  constexpr std::int64_t uncalled = (std::int64_t{1} << 31) / n + 1000;
  constexpr std::int64_t called = 24;
  constexpr std::int64_t packed = n / 4;
  std::mt19937_64 random(31);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(called * packed));
  for (auto& b : tail) {
    b = static_cast<std::uint8_t>(random());
  }
  // 0x55 is four times the bits 01, the bed's missing genotype. The panel takes about 512 MiB.
  std::vector<std::uint8_t> all(static_cast<std::size_t>((uncalled + called) * packed), 0x55);
  // The called loci go last, so that each lies wholly past element 2^31.
  std::memcpy(all.data() + uncalled * packed, tail.data(), tail.size());
  ASSERT_GT((uncalled + 1) * n, std::int64_t{1} << 31);

  std::vector<double> coords(2 * n);
  for (auto& x : coords) x = static_cast<double>(random() % 1000) / 100.0;
  // g lives only as long as this call, which is enough, as the map is computed before it returns
  // and the surfaces are copied out.
  const auto map = [&](const std::vector<std::uint8_t>& codes, std::int64_t loci) {
    zna_genotypes g;
    zna_genotypes_defaults(&g);
    g.layout = ZNA_GENOTYPES_BED2;
    g.n_ind = n;
    g.n_loci = loci;
    g.codes = codes.data();
    MapCall call;
    call.samples.kind = ZNA_CODOMINANT;
    call.samples.n_ind = n;
    call.samples.coords = coords.data();
    call.samples.genotypes = &g;
    call.span(1.0, 9.0, 4, 1.0, 9.0, 4);
    call.options.bandwidth = 2.0;
    zna_error error;
    EXPECT_EQ(call.run(nullptr, &error), ZNA_OK) << error.message;
    // All 16 cells of the 4 x 4 grid must have a value.
    EXPECT_EQ(call.count(ZNA_CELL_VALUE), 16);
    return std::make_pair(call.m, call.a);
  };
  const auto alone = map(tail, called);
  const auto whole = map(all, uncalled + called);
  EXPECT_TRUE(same_bits(alone.first, whole.first));
  EXPECT_TRUE(same_bits(alone.second, whole.second));
}

}  // namespace
}  // namespace zonaris::test
