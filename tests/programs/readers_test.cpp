// Genotype files read into the library's codominant samples: every form of a
// sample codes to the same bits, the filters and the ID matching report what
// they leave out, and a malformed file is an error naming its place.
#include <gtest/gtest.h>
#include <htslib/hts.h>
#include <htslib/vcf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "errors.hpp"
#include "genotype_columns.hpp"
#include "input/csv_table.hpp"
#include "input/genepop_reader.hpp"
#include "input/genotype_file.hpp"
#include "input/plink_reader.hpp"
#include "input/samples.hpp"
#include "input/text_lines.hpp"
#include "input/vcf_reader.hpp"
#include "scratch_folder.hpp"

namespace zmap {
namespace {

// Checks that genotypes read from several file forms match samples built from a CSV table, and
// that broken input gives the right message. A parser pushes individuals and sites into a
// GenotypeSink; coded supplies a GenotypeCoder as that sink, joins it with coordinates and returns
// the result of finish. The vcf, genepop and plink helpers wrap a parser call for coded to run
// later, so one list can hold malformed input of three formats. Other tests rewrite an example VCF
// through htslib into a shared scratch folder and damage its bytes in memory.
const std::string examples = ZONARIS_EXAMPLES_DIR;

// Gives the reference side of the comparisons. The id column is ignored because it would otherwise
// be left among the columns to read as data.
Samples table_samples(const std::string& path) {
  SampleOptions o;
  o.kind = ZNA_CODOMINANT;
  o.ignore = {"id"};
  return read_samples(read_csv(path, ','), o);
}

// The format comes from the path, and the coordinates from the examples' own table, so this suits
// files whose individuals are listed there; inline text goes through coded instead.
GenotypeInput file_samples(const std::string& path, SiteFilter filter = {}) {
  GenotypeFileOptions o;
  o.path = path;
  o.format = detect_format(path);
  o.coordinates = examples + "/coordinates.csv";
  o.filter = filter;
  return read_genotype_file(o);
}

// Returns void because the ASSERT macros need it; a fatal mismatch ends this helper but not the
// calling test. Locus names and labels are not compared, since a VCF labels alleles by their place
// in the record and a table by their value; tests that care check them separately.
void expect_same_bits(const Samples& a, const Samples& b) {
  ASSERT_EQ(a.n_ind, b.n_ind);
  ASSERT_EQ(a.n_col, b.n_col);
  EXPECT_EQ(a.n_alleles, b.n_alleles);
  EXPECT_EQ(a.genotypes.bytes, b.genotypes.bytes);
  EXPECT_EQ(a.genotypes.words, b.genotypes.words);
  // Genotypes hold no doubles.
  EXPECT_TRUE(a.data.empty() && b.data.empty());
  // The sizes must agree first, because memcmp reads a's byte count from both arrays. Comparing
  // bytes also tells 0.0 from -0.0, which == would not.
  ASSERT_EQ(a.coords.size(), b.coords.size());
  EXPECT_EQ(std::memcmp(a.coords.data(), b.coords.data(), a.coords.size() * sizeof(double)), 0);
  for (std::size_t l = 0; l < a.loci.size(); ++l) {
    EXPECT_EQ(a.loci[l].first_code, b.loci[l].first_code);
  }
}

// The same records written by htslib as BCF or bgzipped VCF ("wb", "wz").
std::string rewrite(const std::string& from, const std::string& to, const char* mode) {
  htsFile* in = hts_open(from.c_str(), "r");
  htsFile* out = hts_open(to.c_str(), mode);
  // The header has to be read before any record and written before the first one; bcf_read and
  // bcf_write both need it to interpret a record.
  bcf_hdr_t* h = bcf_hdr_read(in);
  EXPECT_EQ(bcf_hdr_write(out, h), 0);
  bcf1_t* r = bcf_init();
  while (bcf_read(in, h, r) == 0) EXPECT_EQ(bcf_write(out, h, r), 0);
  bcf_destroy(r);
  bcf_hdr_destroy(h);
  EXPECT_EQ(hts_close(in), 0);
  // Closing flushes the output and writes bgzip's end-of-file block, so the path is handed back
  // only once the file is complete.
  EXPECT_EQ(hts_close(out), 0);
  return to;
}

// The files the tests write, in one folder removed when the program ends.
std::string temp_path(const std::string& name) {
  // Being static, the folder is made on the first call and shared by the tests of this program, so
  // each written file needs a name of its own.
  static const ScratchFolder scratch("zonaris-readers");
  return scratch.path(name);
}

TEST(GenotypeForms, MicrosatellitesAsTableVcfAndGenepopCodeAlike) {
  const Samples table = table_samples(examples + "/codominant.csv");
  for (const char* form : {"codominant.vcf", "codominant.gen"}) {
    SCOPED_TRACE(form);
    const GenotypeInput in = file_samples(examples + "/" + form);
    EXPECT_TRUE(in.notes.empty());
    expect_same_bits(table, in.samples);
  }
  const GenotypeInput gen = file_samples(examples + "/codominant.gen");
  // Genepop codes are allele values like the table's, so here the labels must agree as well as the
  // codes.
  EXPECT_EQ(gen.samples.loci[0].labels, table.loci[0].labels);  // codes by value
}

TEST(GenotypeForms, SnpsAsTableVcfBcfBgzipAndPlinkCodeAlike) {
  const Samples table = table_samples(examples + "/snp.csv");
  // snp08's ALT is carried by no one: one allele left.
  EXPECT_EQ(table.n_alleles[7], 1);
  const std::string vcf = examples + "/snp.vcf";
  // The braces are evaluated left to right, and both rewritten files exist before the loop reads
  // the first path.
  for (const std::string& path : {vcf, rewrite(vcf, temp_path("snp.bcf"), "wb"),
                                  rewrite(vcf, temp_path("snp.vcf.gz"), "wz")}) {
    SCOPED_TRACE(path);
    expect_same_bits(table, file_samples(path).samples);
  }
  // PLINK keeps no order within a heterozygote and gives it REF first, as
  // the sample's VCF writes it.
  expect_same_bits(table, file_samples(examples + "/snp.bed").samples);
}

// ---- small inline files ----

Coordinates coordinates(const std::string& text) {
  return parse_coordinates(text, "c.csv", CoordinateColumns{}, ',');
}

// The IDs are those of vcf_text's default samples, fam4 and the inline Genepop files, so an inline
// test matches its individuals without giving coordinates.
const char* abcd = "id,x,y\na,0,0\nb,1,0\nc,0,1\nd,1,1\n";

// Runs the whole path in order: coordinates are parsed first, the coder is built on them, the
// reader fills it, and finish matches IDs, applies what the filter leaves out and adds the notes.
// The coder is named "g", which is why expected notes speak of g.
GenotypeInput coded(const std::function<void(GenotypeSink&)>& read,
                    const std::string& coords = abcd, SiteFilter filter = {}) {
  const Coordinates c = coordinates(coords);
  GenotypeCoder coder(c, filter, "g");
  read(coder);
  return coder.finish();
}

std::string vcf_text(const std::string& records, const std::string& samples = "a\tb\tc\td") {
  return "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
         "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
         "##FILTER=<ID=q10,Description=\"low\">\n"
         "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" +
         samples + "\n" + records;
}

std::function<void(GenotypeSink&)> vcf(const std::string& text) {
  // The text is captured by value because the function runs after the argument, often a temporary,
  // is gone.
  return [text](GenotypeSink& sink) { parse_vcf(text, "t.vcf", sink); };
}

TEST(VcfReader, MultiAllelicSitesDropUncarriedAllelesAsATableDoes) {
  // ALT G is carried by no one; ./. , . and a half call are missing alleles.
  const GenotypeInput in =
      coded(vcf(vcf_text("1\t5\tm1\tA\tC,G,T\t.\tPASS\t.\tGT\t0/1\t3|0\t./.\t1/.\n"
                         "1\t9\t.\tA\tC\t.\tPASS\t.\tGT:DP\t0/0:3\t.:1\t1|1\t0/1\n")));
  SampleOptions o;
  o.kind = ZNA_CODOMINANT;
  // A GT index k is allele k + 1 in the table, as REF is 1: 0/1 becomes 1/2, 3|0 becomes 4/1 and
  // the half call 1/. becomes 2/NA. Allele 3 (G) is carried by no one, so the labels skip from 2
  // to 4.
  const Samples table = read_samples(
      parse_csv("x,y,m1,n\n0,0,1/2,1/1\n1,0,4/1,NA\n0,1,NA,2/2\n1,1,2/NA,1/2\n", "t.csv", ','), o);
  expect_same_bits(table, in.samples);
  EXPECT_EQ(in.samples.loci[0].labels, (std::vector<std::string>{"1", "2", "4"}));
  // The second record has no ID, so its name is made from chromosome and position, 1:9.
  EXPECT_EQ(in.samples.variable_names, (std::vector<std::string>{"m1", "1:9"}));
}

// Past 127 alleles htslib keeps GT in 16 bits, which need not be aligned in
// the record (the sanitizers' build checks that they are read as such).
TEST(VcfReader, ASiteOfTenThousandAndOneAllelesReadsItsWideValues) {
  std::string alts;
  for (int a = 0; a < 10000; ++a) {
    std::string allele;
    // Writes a as seven base-4 digits, lowest first, with a letter for each: 5 gives CCAAAAA.
    // Seven digits tell 16384 numbers apart, so the 10000 ALT alleles are distinct, and their
    // length keeps them apart from the one-letter REF.
    for (int k = a, digit = 0; digit < 7; ++digit, k /= 4) allele += "ACGT"[k % 4];
    alts += (a ? "," : "") + allele;
  }
  const GenotypeInput in = coded(vcf(
      vcf_text("1\t5\tm\tA\t" + alts + "\t.\tPASS\t.\tGT\t0/10000\t9999|1\t./.\t10000/10000\n")));
  SampleOptions o;
  o.kind = ZNA_CODOMINANT;
  // With REF as allele 1, GT 10000 is table allele 10001 and 9999|1 is 10000/2. Four of the 10001
  // alleles are carried, so four labels remain.
  const Samples table = read_samples(
      parse_csv("x,y,m\n0,0,1/10001\n1,0,10000/2\n0,1,NA\n1,1,10001/10001\n", "t.csv", ','), o);
  expect_same_bits(table, in.samples);
  EXPECT_EQ(in.samples.loci[0].labels, (std::vector<std::string>{"1", "2", "10000", "10001"}));
}

TEST(VcfReader, FiltersLeaveOutSitesAndSayWhy) {
  const std::string records =
      "1\t1\tkeep\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t1/1\t0/1\n"
      "1\t2\tlowq\tA\tC\t.\tq10\t.\tGT\t0/1\t0/0\t1/1\t0/1\n"
      "1\t3\trare\tA\tC\t.\tPASS\t.\tGT\t0/0\t0/0\t0/0\t0/1\n"   // MAF 1/8
      "1\t4\tgappy\tA\tC\t.\tPASS\t.\tGT\t0/1\t./.\t1/.\t0/1\n"  // 2 of 4 missing
      "1\t5\tnone\tA\tC\t.\tPASS\t.\tGT\t./.\t./.\t.\t./.\n";
  // Each threshold catches one site: rare has a frequency of 1/8 = 0.125, below 0.2, and gappy
  // lacks 2 of 4 genotypes, 0.5 against 0.25, with its half call counted as missing. lowq has the
  // same genotypes as keep and differs in FILTER.
  SiteFilter filter;
  filter.min_maf = 0.2;
  filter.max_missing = 0.25;
  filter.pass_only = true;
  const GenotypeInput in = coded(vcf(vcf_text(records)), abcd, filter);
  EXPECT_EQ(in.samples.variable_names, (std::vector<std::string>{"keep"}));
  ASSERT_EQ(in.notes.size(), 1u);
  // Each left-out site is counted under one reason, so 1 kept and 4 left out add up to 5. The site
  // none also exceeds the missing limit but is counted as having no called allele.
  EXPECT_EQ(in.notes[0], "g: 1 of 5 sites kept; left out: 1 not PASS (--pass-only), 1 without any "
                         "called allele, 1 with more than 0.25 of the genotypes missing "
                         "(--max-missing), 1 with a minor allele frequency below 0.2 (--min-maf)");
  // Without filters only the uncalled site goes, and is still reported.
  const GenotypeInput all = coded(vcf(vcf_text(records)));
  EXPECT_EQ(all.samples.loci.size(), 4u);
}

TEST(GenotypeCoder, KeepsTheGenotypeFileOrderAndReportsUnmatchedIds) {
  // d has no coordinates; e has no genotypes; the coordinates are shuffled.
  const GenotypeInput in =
      coded(vcf(vcf_text("1\t1\ts\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t1/1\t0/1\n")),
            "id,x,y\nc,2,20\ne,9,90\na,0,0\nb,1,10\n");
  EXPECT_EQ(in.samples.n_ind, 3);
  // The order is the VCF's a, b, c, not the table's c, e, a, b, with the x values before the y
  // values. Coordinates matched by row instead of by ID would fail here.
  EXPECT_EQ(in.samples.coords, (std::vector<double>{0, 1, 2, 0, 10, 20}));
  // The first alleles of the three individuals come before their second ones: a is 1/2, b is 1/1
  // and c is 2/2.
  EXPECT_EQ(genotype_columns(in.samples), (std::vector<double>{1, 1, 2, 2, 1, 2}));
  ASSERT_EQ(in.notes.size(), 2u);
  EXPECT_EQ(in.notes[0], "1 individual (d) of g has no coordinates in c.csv and is left out");
  EXPECT_EQ(in.notes[1], "1 ID (e) of c.csv names no individual of g and is not used");
  // Partial mismatches are notes, but when no individual has coordinates there is nothing to keep
  // and the result is a Failure.
  try {
    coded(vcf(vcf_text("1\t1\ts\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t1/1\t0/1\n")), "id,x,y\nz,0,0\n");
    ADD_FAILURE() << "no error";
  } catch (const Failure& f) {
    EXPECT_NE(std::string(f.what()).find("none of its 4 individuals has a row in c.csv"),
              std::string::npos)
        << f.what();
  }
}

std::function<void(GenotypeSink&)> genepop(const std::string& text) {
  return [text](GenotypeSink& sink) { parse_genepop(text, "t.gen", sink); };
}

// The two texts hold the same data with different line ends, Pop spellings and spacing, and must
// give one result.
TEST(GenepopReader, LociOnOneLineOrManyPopLinesAndCodesByValue) {
  // 2-digit codes 12 and 3: numbered by value, so 3 comes first.
  const char* one_line =
      "title\r\nA, B\r\nPOP\r\na , 1203 0101\r\nb,0303 0000\r\npop 2\r\nc,1200 0102\r\n";
  const char* per_line = "title\nA\nB\nPop\na , 1203 0101\nb,0303 0000\nPop\nc,\t1200   0102\n";
  for (const char* text : {one_line, per_line}) {
    SCOPED_TRACE(text);
    const GenotypeInput in = coded(genepop(text));
    EXPECT_EQ(in.samples.variable_names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(in.samples.loci[0].labels, (std::vector<std::string>{"3", "12"}));
    // Codes run on across loci: A uses 1 and 2 for the values 3 and 12, so B starts at 3.
    // Individual a's 1203 is thus 2 and 1, and an allele of 00 is 0, missing. Each group of three
    // is one allele of a, b and c, first A's two groups and then B's.
    EXPECT_EQ(genotype_columns(in.samples),
              (std::vector<double>{2, 1, 2, 1, 1, 0, 3, 0, 3, 3, 0, 4}));
    EXPECT_EQ(in.notes.size(), 1u);  // d has no genotypes
  }
}

TEST(PlinkReader, TwoBitCodesAndFidIids) {
  // a: hom A1 (00), b: missing (01), c: het (10), d: hom A2 (11).
  const std::string bed("\x6c\x1b\x01\xe4", 4);
  const char* bim = "1 rs1 0 10 C A\n";
  const char* fam = "f1 a 0 0 0 -9\nf1 b 0 0 0 -9\nf2 c 0 0 0 -9\nf2 d 0 0 0 -9\n";
  for (const PlinkId ids : {PlinkId::iid, PlinkId::fid_iid}) {
    // With fid_iid an individual is known by both names joined with an underscore, so the
    // coordinates must list f1_a where iid alone matches a.
    const std::string coords =
        ids == PlinkId::iid ? abcd : "id,x,y\nf1_a,0,0\nf1_b,1,0\nf2_c,0,1\nf2_d,1,1\n";
    const GenotypeInput in = coded(
        [&](GenotypeSink& sink) { parse_plink(bed, bim, fam, plink_paths("t.bed"), ids, sink); },
        coords);
    EXPECT_TRUE(in.notes.empty());
    // A2 (A) is allele 1, A1 (C) allele 2.
    EXPECT_EQ(genotype_columns(in.samples), (std::vector<double>{2, 0, 1, 1, 2, 0, 2, 1}));
  }
}

// ---- malformed files ----

struct Bad {
  const char* name;
  std::function<void(GenotypeSink&)> read;
  // Need not be the whole message: the test looks for it anywhere in the text, so a case can quote
  // just the telling part.
  const char* message;
};

std::function<void(GenotypeSink&)> plink(std::string bed, std::string bim, std::string fam) {
  // Copies the three texts, since the parser runs later, from the loop over the cases.
  return [=](GenotypeSink& sink) {
    parse_plink(bed, bim, fam, plink_paths("t.bed"), PlinkId::iid, sink);
  };
}

const char* fam4 = "f a 0 0 0 -9\nf b 0 0 0 -9\nf c 0 0 0 -9\nf d 0 0 0 -9\n";
// The nine fixed fields of a record with the tab that follows them; a case appends its sample
// columns, four for a well-formed line.
const std::string site = "1\t7\ts\tA\tC\t.\tPASS\t.\tGT\t";

TEST(Readers, MalformedFilesAreInputErrorsNamingFileRecordAndField) {
  // One variant of four individuals, with d's bits 11 on top. Listing three individuals turns
  // those bits into nonzero padding. The case with one individual too many uses 0x24, 00 10 01 00,
  // where the fourth reads as 00 at both variants, just as padding would.
  const std::string good_bed("\x6c\x1b\x01\xe4", 4);
  // A bed needs 3 bytes plus, for each variant, a quarter of the individuals rounded up: 2
  // variants of 5 individuals take 3 + 2 x 2 = 7. The sites-only case cuts the last tab and
  // newline from the header and puts the newline back, so that its columns end at FORMAT.
  const Bad cases[] = {
      {"vcf truncated record", vcf(vcf_text(site + "0/1\t0/0\n")),
       "t.vcf:6: truncated record: 11 tab-separated fields where the header's 4 samples need 13; "
       "the first missing field is sample 3 ('c')"},
      {"vcf truncated before FORMAT", vcf(vcf_text("1\t7\ts\tA\n")),
       "t.vcf:6: truncated record: 4 tab-separated fields where the header's 4 samples need 13; "
       "the first missing field is ALT"},
      {"vcf extra field", vcf(vcf_text(site + "0/1\t0/0\t0/0\t0/0\t0/0\n")),
       "t.vcf:6: 14 tab-separated fields"},
      {"vcf allele out of range", vcf(vcf_text(site + "0/1\t0/2\t0/0\t0/0\n")),
       "t.vcf:6: sample 2 ('b') GT '0/2' names allele 2, but the record has 2 (REF and 1 ALT)"},
      {"vcf haploid", vcf(vcf_text(site + "0/1\t1\t0/0\t0/0\n")),
       "sample 2 ('b') GT '1' is haploid"},
      {"vcf triploid", vcf(vcf_text(site + "0/1/1\t0/0\t0/0\t0/0\n")), "GT '0/1/1' has 3 alleles"},
      {"vcf junk gt", vcf(vcf_text(site + "0/x\t0/0\t0/0\t0/0\n")), "GT '0/x' is not a genotype"},
      {"vcf no GT", vcf(vcf_text("1\t7\ts\tA\tC\t.\tPASS\t.\tDP\t1\t2\t3\t4\n")),
       "t.vcf:6: field FORMAT 'DP' does not start with GT"},
      {"vcf empty FORMAT key", vcf(vcf_text("1\t7\ts\tA\tC\t.\tPASS\t.\t:GT\t0\t1\t0\t1\n")),
       "t.vcf:6: field FORMAT: '' is not a key"},
      {"vcf bad POS", vcf(vcf_text("1\tx7\ts\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t0/0\t0/0\n")),
       "t.vcf:6: field POS: 'x7'"},
      {"vcf not vcf", vcf("id,x\n"), "t.vcf"},
      {"vcf no #CHROM", vcf("##fileformat=VCFv4.2\n##contig=<ID=1>\n"),
       "t.vcf: the header has no #CHROM line"},
      {"vcf sites only", vcf(vcf_text("", "").substr(0, vcf_text("", "").size() - 2) + "\n"),
       "names no sample"},
      {"vcf twice named", vcf(vcf_text("", "a\tb\ta")), "t.vcf:5: sample 'a' is named twice"},
      {"vcf bad header line", vcf("##fileformat=VCFv4.2\nchr1\t1\n"),
       "t.vcf:2: 'chr1\t1' where the header's #CHROM line"},
      {"genepop mixed widths", genepop("t\nL1\nL2\nPop\na, 101102 0102\nb, 103103 103101\n"),
       "t.gen:6: locus 'L2' (genotype 2): '103101' has 3-digit codes, but the locus's genotypes "
       "before it (line 5) have 2-digit codes"},
      {"genepop count", genepop("t\nL1\nL2\nPop\na, 0101\n"),
       "t.gen:5: individual 'a' has 1 genotypes where the file names 2 loci"},
      {"genepop digits", genepop("t\nL1\nPop\na, 01a1\n"),
       "t.gen:4: locus 'L1' (genotype 1): '01a1' is not a genotype of digits"},
      {"genepop haploid", genepop("t\nL1\nPop\na, 012\n"), "'012' is a single allele code"},
      {"genepop five digits", genepop("t\nL1\nPop\na, 01012\n"), "'01012' has 5 digits"},
      {"genepop no pop", genepop("t\nL1\nL2\n"), "t.gen: no Pop line"},
      {"genepop no comma", genepop("t\nL1\nPop\na 0101\n"),
       "t.gen:4: 'a 0101' is neither a Pop line nor"},
      {"genepop twice", genepop("t\nL1\nPop\na, 0101\nPop\na, 0202\n"),
       "t.gen:6: individual 'a' is listed twice (also on line 4)"},
      {"genepop empty", genepop(""), "t.gen: the file is empty"},
      {"genepop blank lines", genepop("\n \n\n"), "t.gen: the file is empty (blank lines only)"},
      {"genepop title only", genepop("title\n\n"),
       "t.gen: the file holds a title line but no locus names and no Pop line"},
      {"bed size", plink(good_bed + std::string(1, '\0'), "1 s 0 1 A C\n", fam4),
       "t.bed: 5 bytes, but 1 variants of 4 individuals need 3 + 1 x 1 = 4"},
      {"bed short",
       plink(good_bed, "1 s 0 1 A C\n1 t 0 2 A C\n", fam4 + std::string("f e 0 0 0 -9\n")),
       "t.bed: 4 bytes, but 2 variants of 5 individuals need 3 + 2 x 2 = 7"},
      {"bed magic", plink("\x6c\x1c\x01\xe4", "1 s 0 1 A C\n", fam4),
       "t.bed: not a PLINK 1 bed file"},
      {"bed individual-major", plink(std::string("\x6c\x1b\x00\xe4", 4), "1 s 0 1 A C\n", fam4),
       "t.bed: the genotypes are in individual-major order"},
      {"bim fields", plink(good_bed, "1 s 0 1 A\n", fam4),
       "t.bim:1: 5 fields where a line has 6 (chromosome, ID, cM, position, A1, A2); field 'A2' is "
       "missing"},
      {"bim position", plink(good_bed, "1 s 0 1e5 A C\n", fam4),
       "t.bim:1: field 'position' (4): '1e5'"},
      {"bim position too large", plink(good_bed, "1 s 0 99999999999999999999 A C\n", fam4),
       "t.bim:1: field 'position' (4): '99999999999999999999' is not a position this program can "
       "hold"},
      {"fam twice",
       plink(good_bed, "1 s 0 1 A C\n", "f a 0 0 0 -9\ng a 0 0 0 -9\nf c 0 0 0 -9\nf d 0 0 0 -9\n"),
       "individual 'a' appears twice"},
      {"fam fields", plink(good_bed, "1 s 0 1 A C\n", "f a 0 0 0 -9\nf b\n"),
       "t.fam:2: 2 fields where a line has 6"},
      // One individual off: the size of the bed is the same, its zero padding is not.
      {"fam one short",
       plink(good_bed, "1 s 0 1 A C\n", "f a 0 0 0 -9\nf b 0 0 0 -9\nf c 0 0 0 -9\n"),
       "t.bed: variant 1 ('s') has genotypes after the 3 individuals of t.fam, in the bits a bed "
       "file leaves zero: t.fam lists fewer individuals than the bed holds"},
      {"fam one long",
       plink(std::string("\x6c\x1b\x01\x24\x24", 5), "1 s 0 1 A C\n1 t 0 2 A C\n", fam4),
       "t.fam: its last individual, 'd', reads as homozygous for A1 at every one of the 2 "
       "variants of t.bed"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      coded(c.read);
      ADD_FAILURE() << "no error";
    } catch (const Failure& f) {
      // The code is checked as well as the text, because malformed content must count as an input
      // error whichever parser finds it.
      EXPECT_EQ(f.code(), ExitCode::input);
      EXPECT_NE(std::string(f.what()).find(c.message), std::string::npos) << f.what();
    }
  }
}

TEST(Coordinates, MalformedTablesNameLineAndColumn) {
  const std::pair<const char*, const char*> cases[] = {
      {"id,x,y\na,0,0\na,1,1\n",
       "c.csv:3: column 'id' (1): ID 'a' is listed twice (also on line 2)"},
      {"id,x,y\na,0,\n",
       "c.csv:2: column 'y' (3): coordinate '' is not a number (coordinates cannot be missing)"},
      {"id,x,y\na,inf,0\n", "c.csv:2: column 'x' (2): coordinate 'inf' is not finite"},
      {"name,x,y\na,0,0\n", "c.csv: no column 'id' for the individuals' IDs (--id)"},
      {"id,x,y\n", "c.csv: the table has a header but no rows"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      coordinates(text);
      ADD_FAILURE() << "no error";
    } catch (const Failure& f) {
      EXPECT_NE(std::string(f.what()).find(message), std::string::npos) << f.what();
    }
  }
}

TEST(VcfReader, CorruptBcfIsAnErrorNamingTheFile) {
  const std::string bcf = rewrite(examples + "/snp.vcf", temp_path("cut.bcf"), "wb");
  std::ifstream in(bcf, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Cut inside a block, cut before the end-of-file block (which would
  // otherwise read as a shorter valid file), and a flipped byte.
  std::string flipped = bytes;
  // XOR with a nonzero value is certain to change the byte, whatever it was.
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x5a);
  // bgzip's end-of-file block is 28 bytes long, so dropping exactly that many leaves the data
  // blocks whole and just the end marker gone.
  const std::pair<std::string, const char*> cases[] = {
      {bytes.substr(0, bytes.size() / 2), "cut.bcf"},
      {bytes.substr(0, bytes.size() - 28),
       "cut.bcf: the file ends without bgzip's end-of-file block"},
      {flipped, "cut.bcf"},
  };
  for (const auto& [broken_bytes, message] : cases) {
    const std::string& broken = broken_bytes;  // a lambda cannot capture a structured binding
    try {
      // The individuals here are those of the example file, so its coordinates replace the default
      // a to d.
      coded([&](GenotypeSink& sink) { parse_vcf(broken, "cut.bcf", sink); },
            read_text_file(examples + "/coordinates.csv"));
      ADD_FAILURE() << "no error";
    } catch (const Failure& f) {
      // rfind from position 0 can match only at the start, so the message has to begin with the
      // file's name.
      EXPECT_EQ(std::string(f.what()).rfind(message, 0), 0u) << f.what();
    }
  }
}

// A block damaged inside a file that is whole otherwise: named as a corrupt
// block where it starts, not taken for a cut file or a malformed record.
TEST(VcfReader, ACorruptBgzipBlockIsNamedAsSuch) {
  // Ten copies of the sites (at other positions) fill several blocks.
  std::ifstream in(examples + "/snp.vcf");
  std::string header, records, line;
  while (std::getline(in, line)) (line[0] == '#' ? header : records) += line + "\n";
  std::string text = header;
  for (int copy = 0; copy < 10; ++copy) {
    std::istringstream lines(records);
    while (std::getline(lines, line)) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      // Moves each copy 100000 positions on: a site at 500 is at 300500 in copy 3.
      f[1] = std::to_string(std::stol(f[1]) + copy * 100000);
      // Clears the ID, which would otherwise be repeated in the ten copies.
      f[2] = ".";
      for (std::size_t k = 0; k < f.size(); ++k) text += (k ? "\t" : "") + f[k];
      text += "\n";
    }
  }
  // The temporary stream closes at the end of this statement, so the file is complete before
  // rewrite opens it.
  std::ofstream(temp_path("big.vcf")) << text;
  for (const char* mode : {"wz", "wb"}) {
    SCOPED_TRACE(mode);
    const std::string name = std::string("big") + (mode[1] == 'z' ? ".vcf.gz" : ".bcf");
    std::ifstream packed(rewrite(temp_path("big.vcf"), temp_path(name), mode), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(packed)), std::istreambuf_iterator<char>());
    // The blocks, by the size each header gives (BSIZE, bytes 16 and 17).
    std::vector<std::size_t> starts;
    // BSIZE is the block's length less one, low byte first, hence the added 1: bytes 27 and 0 mean
    // a block of 28. The condition makes sure that both bytes exist before they are read.
    for (std::size_t at = 0; at + 18 <= bytes.size();) {
      starts.push_back(at);
      at += 1 + static_cast<unsigned char>(bytes[at + 16]) +
            256 * static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 17]));
    }
    ASSERT_GE(starts.size(), 4u);  // the header's, two of data or more, the end-of-file block
    // With at least four blocks the middle index is neither the first, which holds the header, nor
    // the last, the end-of-file block: of 4 blocks it is index 2.
    const std::size_t damaged = starts[starts.size() / 2];
    // Byte 100 lies beyond the 18 header bytes, so the block's stated size stays right and the
    // blocks after it can still be found.
    bytes[damaged + 100] = static_cast<char>(bytes[damaged + 100] ^ 0x5a);
    // Drops what the parser delivers, so no coordinates are needed and a failure can come only
    // from reading the file.
    struct : GenotypeSink {
      void individuals(const std::vector<std::string>&) override {}
      void site(const SiteCalls&) override {}
    } ignore;
    try {
      parse_vcf(bytes, name, ignore);
      ADD_FAILURE() << "no error";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), ExitCode::input);
      // The message must give the offset computed above, which shows that the damaged block itself
      // was found and not a later one.
      EXPECT_EQ(
          std::string(f.what()).rfind(
              name + ": the bgzip block at byte " + std::to_string(damaged) + " is corrupt: ", 0),
          0u)
          << f.what();
    }
  }
}

}  // namespace
}  // namespace zmap
