/*
 * Reads VCF text or BCF through htslib, from a path or from bytes in memory, and passes the sample
 * names and then one SiteCalls per record to a GenotypeSink. Reader::run chooses by the format
 * htslib detects: text lines are checked field by field before htslib parses them, while BCF
 * records are decoded first. Both ways meet in start, which sends the names, and take, which
 * checks the genotypes and fills the site. One record and one site are reused throughout, so a
 * sink must copy whatever it keeps. Faults end the run through input_error.
 */
#include "input/vcf_reader.hpp"

#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// The deleters let unique_ptr release htslib's objects on every way out, an exception half way
// through a file included.
struct CloseFile {
  void operator()(htsFile* f) const { hts_close(f); }
};
struct FreeHeader {
  void operator()(bcf_hdr_t* h) const { bcf_hdr_destroy(h); }
};
struct FreeRecord {
  void operator()(bcf1_t* r) const { bcf_destroy(r); }
};
using File = std::unique_ptr<htsFile, CloseFile>;
using Header = std::unique_ptr<bcf_hdr_t, FreeHeader>;
using Record = std::unique_ptr<bcf1_t, FreeRecord>;

// Owns one kstring buffer, which htslib grows as lines need it and which is reused from line to
// line. Copying is deleted because two owners would free the same buffer.
struct Text {
  kstring_t s = KS_INITIALIZE;
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { ks_free(&s); }
  std::string_view view() const { return {s.s ? s.s : "", s.l}; }
};

// substr stops at the end of s, so a text shorter than the prefix compares unequal and does not
// throw.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Keeps empty parts, so the count of fields stays true: "a,,b" gives three. An empty text gives
// one empty part, hence the result always has a first element.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = s.find(separator, begin);
    if (end == std::string_view::npos) {
      parts.push_back(s.substr(begin));
      return parts;
    }
    parts.push_back(s.substr(begin, end - begin));
    begin = end + 1;
  }
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An INFO or FORMAT key as VCF defines them.
bool valid_key(std::string_view k) {
  if (k == "1000G") return true;
  // The casts matter: isalpha and isalnum are undefined for a negative char, which a byte above
  // 127 can be.
  if (k.empty() || !(std::isalpha(static_cast<unsigned char>(k[0])) || k[0] == '_')) return false;
  for (const char c : k) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  }
  return true;
}

// A contig, INFO or FORMAT tag the header does not define is common in real
// files and harmless here: htslib defines it on the fly, as a string.
bool refused(int errcode) { return (errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) != 0; }

// Lists the named bits as " (wrong number of columns, an invalid character)", or gives nothing
// when none is set, so the result can be appended to a message as it is.
std::string why(int errcode) {
  std::string s;
  auto add = [&](int bit, const char* what) {
    if (errcode & bit) s += (s.empty() ? " (" : ", ") + std::string(what);
  };
  add(BCF_ERR_NCOLS, "wrong number of columns");
  add(BCF_ERR_LIMITS, "a value beyond htslib's limits");
  add(BCF_ERR_CHAR, "an invalid character");
  add(BCF_ERR_CTG_INVALID, "an invalid contig");
  add(BCF_ERR_TAG_INVALID, "an invalid INFO or FORMAT tag");
  return s.empty() ? s : s + ")";
}

constexpr const char* fixed_columns[] = {"#CHROM", "POS",    "ID",   "REF",   "ALT",
                                         "QUAL",   "FILTER", "INFO", "FORMAT"};

// Reads one open file once, since run uses up its stream. header_ and samples_ are set before
// start. gt_ and width_ describe the record now held in record_ and are renewed by gt_ploidy for
// each one.
class Reader {
 public:
  // Takes ownership of the file, which is closed when the Reader goes.
  Reader(htsFile* file, std::string name) : file_(file), name_(std::move(name)) {}

  void run(GenotypeSink& sink) {
    // bgzf_check_EOF gives 0 when the end block is absent. Its other answers, such as the one for
    // a stream that cannot seek, let the reading go on.
    const htsFormat* format = hts_get_format(file_.get());
    // A bgzip file cut at a block boundary would read as a shorter, valid
    // file; its end-of-file block tells it apart.
    if (format->compression == bgzf && file_->is_bgzf && bgzf_check_EOF(file_->fp.bgzf) == 0) {
      input_error(name_ + ": the file ends without bgzip's end-of-file block: it was cut short");
    }
    if (format->format == bcf) {
      read_bcf(sink);
    } else if (format->format == vcf) {
      read_text(sink);
    } else {
      // htslib allocates this text with malloc, so it is copied and freed before input_error
      // leaves the function.
      char* what = hts_format_description(format);
      const std::string seen = what ? what : "unknown";
      std::free(what);
      input_error(name_ + ": not a VCF or BCF file (htslib sees: " + seen + ")");
    }
  }

 private:
  std::string line_at(std::size_t line) const { return name_ + ":" + std::to_string(line); }

  // After a failed read: a bgzip block whose data does not inflate, whose
  // header is broken or whose checksum fails is named as such (and by where
  // it starts), so that a damaged file is not taken for a cut one or for a
  // malformed record. Empty when bgzip's layer saw no such fault.
  std::string corrupt_block() const {
    // fp is a union, and its bgzf member may be read just when is_bgzf is set.
    if (!file_->is_bgzf) return "";
    const BGZF* z = file_->fp.bgzf;
    const char* what = (z->errcode & BGZF_ERR_CRC)      ? "its checksum does not match its data"
                       : (z->errcode & BGZF_ERR_ZLIB)   ? "its data does not inflate"
                       : (z->errcode & BGZF_ERR_HEADER) ? "its header is not a bgzip block's"
                                                        : nullptr;
    if (what == nullptr) return "";
    return name_ + ": the bgzip block at byte " + std::to_string(z->block_address) +
           " is corrupt: " + what;
  }

  // ---- plain text: header lines gathered here, each record checked first ----

  void read_text(GenotypeSink& sink) {
    Text line;
    std::string header_text;
    std::size_t number = 0;
    bool have_samples_line = false;
    // number runs on from this loop into the record loop, so messages give the line of the file
    // and not of the section.
    while (next_line(line, number)) {
      const std::string_view l = line.view();
      if (number == 1 && !starts_with(l, "##fileformat=VCF")) {
        input_error(line_at(1) + ": not a VCF file: the first line is not ##fileformat=VCF...");
      }
      header_text.append(l).push_back('\n');
      if (starts_with(l, "##")) continue;
      if (!starts_with(l, "#CHROM")) {
        input_error(line_at(number) + ": " + quoted(l) +
                    " where the header's #CHROM line was expected");
      }
      check_samples_line(l, number);
      have_samples_line = true;
      break;
    }
    if (!have_samples_line) input_error(name_ + ": the header has no #CHROM line");

    header_.reset(bcf_hdr_init("r"));
    if (!header_) throw std::bad_alloc();
    // htslib's parser takes a writable, NUL-terminated buffer, hence the address of the first
    // character and not c_str().
    if (bcf_hdr_parse(header_.get(), &header_text[0]) != 0 || bcf_hdr_sync(header_.get()) != 0) {
      input_error(name_ + ": htslib cannot parse the header (lines 1 to " + std::to_string(number) +
                  ")");
    }
    start(sink);
    while (next_line(line, number)) {
      // Blank lines are skipped but have been counted.
      if (line.s.l == 0) continue;
      // The check must come first: vcf_parse cuts the line up in place, writing NULs over
      // separators, and the fields could not be split afterwards.
      check_record(line.view(), number);
      if (vcf_parse(&line.s, header_.get(), record_.get()) != 0 || refused(record_->errcode)) {
        input_error(line_at(number) + ": htslib cannot parse the record" + why(record_->errcode));
      }
      take(line_at(number), sink);
    }
  }

  // The next line without its line end; false at the end of the file.
  bool next_line(Text& line, std::size_t& number) {
    // -1 is the plain end of the file and anything lower a failure, which is put down to a corrupt
    // block when bgzip's layer recorded one.
    const int got = hts_getline(file_.get(), KS_SEP_LINE, &line.s);
    if (got == -1) return false;
    if (got < -1) {
      const std::string corrupt = corrupt_block();
      if (!corrupt.empty()) {
        input_error(corrupt + (number == 0 ? "" : " (after line " + std::to_string(number) + ")"));
      }
      input_error(name_ + ": read error " +
                  (number == 0 ? std::string("in the first line")
                               : "after line " + std::to_string(number)) +
                  " (a truncated or corrupt compressed file?)");
    }
    ++number;
    // Drops the CR of a CRLF ending; it would otherwise stick to the last sample's name or
    // genotype.
    if (line.s.l > 0 && line.s.s[line.s.l - 1] == '\r') line.s.s[--line.s.l] = '\0';
    // htslib treats the line as a C string and would stop at a NUL, while the checks here see the
    // full length.
    if (std::memchr(line.s.s, '\0', line.s.l) != nullptr) {
      input_error(line_at(number) + ": the line holds a NUL byte; not a text VCF file");
    }
    return true;
  }

  void check_samples_line(std::string_view l, std::size_t number) {
    const std::vector<std::string_view> f = split(l, '\t');
    // Compares just the columns that are there, so a misnamed column is reported before a missing
    // one. A header that stops at INFO passes this loop and is refused below for naming no sample.
    for (std::size_t c = 0; c < 9 && c < f.size(); ++c) {
      if (f[c] != fixed_columns[c]) {
        input_error(line_at(number) + ": column " + std::to_string(c + 1) +
                    " of the #CHROM line is " + quoted(f[c]) + " where " + fixed_columns[c] +
                    " was expected");
      }
    }
    if (f.size() < 10) {
      input_error(line_at(number) + ": the #CHROM line names no sample, so the file holds no "
                                    "genotypes");
    }
    // Holds views into the line, so it must not outlive this call.
    std::unordered_set<std::string_view> seen;
    for (std::size_t c = 9; c < f.size(); ++c) {
      if (f[c].empty()) {
        input_error(line_at(number) + ": sample " + std::to_string(c - 8) + " has an empty name");
      }
      if (!seen.insert(f[c]).second) {
        input_error(line_at(number) + ": sample " + quoted(f[c]) + " is named twice");
      }
    }
    samples_ = f.size() - 9;
  }

  // What htslib would otherwise take on trust: the number of fields, and
  // every GT against the record's alleles.
  void check_record(std::string_view l, std::size_t number) const {
    const std::string at = line_at(number);
    const std::vector<std::string_view> f = split(l, '\t');
    const std::size_t want = 9 + samples_;
    if (f.size() < want) {
      // With 3 samples a record needs 12 fields. If it has 10, the first missing one is sample 2,
      // whose header index is 1. The +1 for column 0 skips the '#' of "#CHROM".
      const std::string first_missing =
          f.size() < 9 ? std::string(fixed_columns[f.size()] + (f.size() == 0 ? 1 : 0))
                       : "sample " + std::to_string(f.size() - 8) + " ('" +
                             header_sample(f.size() - 9) + "')";
      input_error(at + ": truncated record: " + std::to_string(f.size()) +
                  " tab-separated fields where the header's " + std::to_string(samples_) +
                  " samples need " + std::to_string(want) + "; the first missing field is " +
                  first_missing);
    }
    if (f.size() > want) {
      input_error(at + ": " + std::to_string(f.size()) + " tab-separated fields, more than the " +
                  std::to_string(want) + " the header's samples allow");
    }
    if (f[0].empty()) input_error(at + ": field CHROM is empty");
    // Fifteen digits stay well within 64 bits. A value made of zeros alone is refused, while
    // leading zeros before another digit are accepted.
    if (!all_digits(f[1]) || f[1].size() > 15 ||
        f[1].find_first_not_of('0') == std::string_view::npos) {
      input_error(at + ": field POS: " + quoted(f[1]) + " is not a position from 1");
    }
    if (f[3].empty() || f[3] == ".") input_error(at + ": field REF is empty");
    // Counts REF first, so ALT "A,T" gives 3 and "." leaves 1. The genotype check takes this as
    // the bound on allele numbers.
    std::size_t alleles = 1;
    if (f[4] != ".") {
      for (const std::string_view alt : split(f[4], ',')) {
        if (alt.empty()) input_error(at + ": field ALT " + quoted(f[4]) + " holds an empty allele");
        ++alleles;
      }
    }
    if (f[5] != "." && !parse_number(f[5])) {
      input_error(at + ": field QUAL: " + quoted(f[5]) + " is not a number");
    }
    if (f[6].empty()) input_error(at + ": field FILTER is empty");
    if (f[7].empty()) input_error(at + ": field INFO is empty");
    if (f[7] != ".") {
      for (const std::string_view entry : split(f[7], ';')) {
        const std::string_view key = entry.substr(0, entry.find('='));
        if (!valid_key(key)) input_error(at + ": field INFO: " + quoted(key) + " is not a key");
      }
    }
    // GT comes first when present, as VCF requires; the other keys are only
    // checked for their form.
    const std::vector<std::string_view> keys = split(f[8], ':');
    for (const std::string_view key : keys) {
      if (!valid_key(key)) input_error(at + ": field FORMAT: " + quoted(key) + " is not a key");
    }
    if (keys[0] != "GT") {
      input_error(at + ": field FORMAT " + quoted(f[8]) + " does not start with GT");
    }
    for (std::size_t s = 0; s < samples_; ++s) {
      // A sample's GT is what precedes the first colon: "0/1" out of "0/1:35". With no colon it is
      // the whole field.
      const std::string_view field = f[9 + s];
      const std::string_view gt = field.substr(0, field.find(':'));
      const std::string fault = gt_fault(gt, alleles);
      if (!fault.empty()) {
        input_error(at + ": sample " + std::to_string(s + 1) + " ('" + header_sample(s) + "') GT " +
                    quoted(gt) + fault);
      }
    }
  }

  std::string header_sample(std::size_t s) const {
    return header_ ? bcf_hdr_int2id(header_.get(), BCF_DT_SAMPLE, static_cast<int>(s)) : "?";
  }

  // What is wrong with a GT value, or nothing. Called for every sample of
  // every record, so no text is built for a good one.
  static std::string gt_fault(std::string_view gt, std::size_t alleles) {
    if (gt == ".") return {};
    // Takes one allele per turn, with '/' and '|' alike. For "0/2" in a record of 2 alleles, 0
    // passes and 2 is refused as not below 2. A missing allele still counts as a copy, so "./1" is
    // diploid.
    std::size_t copies = 0;
    std::size_t p = 0;
    while (true) {
      std::size_t e = p;
      while (e < gt.size() && gt[e] != '/' && gt[e] != '|') ++e;
      const std::string_view a = gt.substr(p, e - p);
      ++copies;
      if (a != ".") {
        // Nine digits at most keep the index from overflowing. An empty piece fails all_digits,
        // which refuses "0/" and "/1".
        if (!all_digits(a) || a.size() > 9) return " is not a genotype";
        std::size_t index = 0;
        for (const char c : a) index = 10 * index + static_cast<std::size_t>(c - '0');
        if (index >= alleles) {
          return " names allele " + std::string(a) + ", but the record has " +
                 std::to_string(alleles) + " (REF and " + std::to_string(alleles - 1) + " ALT)";
        }
      }
      if (e == gt.size()) break;
      p = e + 1;
    }
    if (copies == 2) return {};
    return (copies == 1 ? " is haploid" : " has " + std::to_string(copies) + " alleles") +
           std::string("; only diploid genotypes are read");
  }

  // ---- BCF: htslib decodes, the decoded values are checked ----

  void read_bcf(GenotypeSink& sink) {
    header_.reset(bcf_hdr_read(file_.get()));
    if (!header_) input_error(name_ + ": htslib cannot read the BCF header");
    samples_ = static_cast<std::size_t>(bcf_hdr_nsamples(header_.get()));
    if (samples_ == 0) {
      input_error(name_ + ": the header names no sample, so the file holds no genotypes");
    }
    start(sink);
    // BCF has no lines, so messages count records from 1.
    for (std::size_t n = 1;; ++n) {
      const int got = bcf_read(file_.get(), header_.get(), record_.get());
      if (got == -1) break;
      const std::string at = name_ + ": record " + std::to_string(n);
      // Asked before the general message, so that a damaged block is named as the cause and not
      // the record it broke.
      if (got < -1 && !corrupt_block().empty()) {
        input_error(corrupt_block() + " (in record " + std::to_string(n) + ")");
      }
      if (got < -1 || refused(record_->errcode)) {
        input_error(at + ": htslib cannot decode the record" +
                    (record_->errcode ? why(record_->errcode) : " (a truncated or corrupt file?)"));
      }
      take(at, sink);
    }
  }

  // ---- both ----

  void start(GenotypeSink& sink) {
    // Needs header_ and samples_ set. The allele buffer is sized once here, and take then
    // overwrites all of it for each record.
    record_.reset(bcf_init());
    if (!record_) throw std::bad_alloc();
    std::vector<std::string> ids;
    for (std::size_t s = 0; s < samples_; ++s) ids.push_back(header_sample(s));
    sink.individuals(ids);
    site_.alleles.resize(2 * samples_);
  }

  void take(const std::string& at, GenotypeSink& sink) {
    bcf1_t* r = record_.get();
    // Unpacks the ID, the alleles and FILTER, which are used below; bcf_get_fmt unpacks the FORMAT
    // fields when GT is looked up.
    if (bcf_unpack(r, BCF_UN_STR | BCF_UN_FLT) != 0 || r->n_allele < 1) {
      input_error(at + ": the record has no REF allele");
    }
    const std::string where = at + " (" + std::string(bcf_seqname_safe(header_.get(), r)) + ":" +
                              std::to_string(r->pos + 1) + ")";
    // The count of GT values stored per sample, the same for the whole record. Samples with fewer
    // alleles are padded with vector_end.
    const std::size_t ploidy = gt_ploidy(where);
    const int n_allele = static_cast<int>(r->n_allele);
    for (std::size_t s = 0; s < samples_; ++s) {
      std::size_t copies = 0;
      while (copies < ploidy && gt_value(s, copies) != vector_end) ++copies;
      auto who = [&] {
        return where + ": sample " + std::to_string(s + 1) + " ('" + header_sample(s) + "') GT";
      };
      // "." alone is a missing diploid call, as VCF writes it.
      if (copies == 1 && bcf_gt_is_missing(gt_value(s, 0))) copies = 2;
      // A haploid "0" in a diploid record is stored as one value and padding, so copies is 1 and
      // it is refused. Zero copies, a sample with no value at all, passes and becomes missing.
      if (copies != 2 && copies != 0) {
        input_error(who() +
                    (copies == 1 ? " is haploid" : " has " + std::to_string(copies) + " alleles") +
                    "; only diploid genotypes are read");
      }
      for (std::size_t c = 0; c < 2; ++c) {
        int index = -1;
        // The test on c matters when every sample is a lone ".": ploidy is then 1 though copies
        // was raised to 2, and a second value would be read from the next sample's slot.
        const int32_t v = copies == 2 && c < ploidy ? gt_value(s, c) : vector_end;
        if (v != vector_end && !bcf_gt_is_missing(v)) {
          // BCF stores allele a as 2(a + 1) plus a phase bit, so 4 and 5 both decode to allele 1
          // and phasing is dropped.
          index = bcf_gt_allele(v);
          // The integer missing code is not GT's own missing value; it decodes to a negative index
          // and is refused here.
          if (index < 0 || index >= n_allele) {
            input_error(who() + " names allele " + std::to_string(index) + ", but the record has " +
                        std::to_string(n_allele));
          }
        }
        site_.alleles[2 * s + c] = index;
      }
    }
    // htslib counts positions from 0, so an unnamed record at pos 1499 of chr2 is called
    // "chr2:1500".
    const char* id = r->d.id;
    site_.name =
        id && std::strcmp(id, ".") != 0 && id[0] != '\0'
            ? std::string(id)
            : std::string(bcf_seqname_safe(header_.get(), r)) + ":" + std::to_string(r->pos + 1);
    site_.where = where;
    // The site is reused, so the last record's labels must go first. Labels are the index plus
    // one: REF is "1", the first ALT "2".
    site_.labels.clear();
    for (int a = 0; a < n_allele; ++a) site_.labels.push_back(std::to_string(a + 1));
    // A writable array because bcf_has_filter takes a char*. It also answers 1 for a record with
    // no filter set (".").
    char pass[] = "PASS";
    site_.pass = bcf_has_filter(header_.get(), r, pass) == 1;
    site_.chromosome = bcf_seqname_safe(header_.get(), r);
    site_.position = static_cast<long long>(r->pos) + 1;
    sink.site(site_);
  }

  // The GT values are read from the record's own storage: htslib's
  // bcf_get_genotypes ends the process on a value type it does not expect,
  // which a malformed file can give it.
  static constexpr int32_t vector_end = bcf_int32_vector_end;

  // Finds the record's GT field and proves its storage large enough before gt_value reads from it,
  // so it must run first for each record. Returns the number of values per sample.
  std::size_t gt_ploidy(const std::string& where) {
    gt_ = bcf_get_fmt(header_.get(), record_.get(), "GT");
    if (!gt_ || gt_->n <= 0) input_error(where + ": no GT field");
    width_ = gt_->type == BCF_BT_INT8    ? 1
             : gt_->type == BCF_BT_INT16 ? 2
             : gt_->type == BCF_BT_INT32 ? 4
                                         : 0;
    if (width_ == 0) input_error(where + ": the GT field does not hold integers");
    const auto n = static_cast<std::size_t>(gt_->n);
    // gt_value steps by size and width without further checks. Two one-byte values for each of 100
    // samples need 200 bytes; with fewer it would read past the field.
    if (static_cast<std::size_t>(gt_->size) != n * width_ || gt_->p == nullptr ||
        static_cast<std::size_t>(gt_->p_len) < n * width_ * samples_) {
      input_error(where + ": the GT field is shorter than its samples need");
    }
    return n;
  }

  // A value of the record's storage, little-endian as BCF keeps it, put
  // together byte by byte: the wider values need not be aligned there (a
  // site with 10,001 alleles puts 16-bit ones at odd addresses), which
  // htslib's le_to_* loads assume on x86-64.
  template <class Int>
  static Int little_endian(const uint8_t* p) {
    using Bits = std::make_unsigned_t<Int>;
    // Put together unsigned, so that no shift touches a sign bit, and converted at the end: bytes
    // 01 80 give 0x8001, which is -32767 as a 16-bit value.
    Bits bits = 0;
    for (std::size_t b = 0; b < sizeof(Int); ++b) {
      bits = static_cast<Bits>(bits | static_cast<Bits>(static_cast<Bits>(p[b]) << (8 * b)));
    }
    return static_cast<Int>(bits);
  }

  // Value `copy` of sample `s`, widened, with the narrower types' vector
  // end and missing codes mapped onto the 32-bit ones.
  int32_t gt_value(std::size_t s, std::size_t copy) const {
    // With 2-byte values and 2 per sample, size is 4, so copy 1 of sample 3 starts at byte 14.
    const uint8_t* p = gt_->p + s * static_cast<std::size_t>(gt_->size) + copy * width_;
    switch (width_) {
      case 1: {
        // Plain widening would turn the 8-bit end code into an ordinary -127, which the comparison
        // with vector_end would miss.
        const auto v = static_cast<int8_t>(p[0]);
        return v == bcf_int8_vector_end ? vector_end
               : v == bcf_int8_missing  ? bcf_int32_missing
                                        : v;
      }
      case 2: {
        const auto v = little_endian<int16_t>(p);
        return v == bcf_int16_vector_end ? vector_end
               : v == bcf_int16_missing  ? bcf_int32_missing
                                         : v;
      }
      default: {
        return little_endian<int32_t>(p);
      }
    }
  }

  File file_;
  std::string name_;
  Header header_;
  Record record_;
  // Points into record_ and holds until the next record is read.
  bcf_fmt_t* gt_ = nullptr;
  std::size_t width_ = 0;
  std::size_t samples_ = 0;
  SiteCalls site_;
};

// htslib's own messages would repeat ours less precisely.
void quiet_htslib() { hts_set_log_level(HTS_LOG_OFF); }

}  // namespace

void read_vcf(const std::string& path, GenotypeSink& sink) {
  quiet_htslib();
  htsFile* file = hts_open(path.c_str(), "r");
  if (!file) {
    input_error(path + ": cannot open the file: " + std::strerror(errno));
  }
  // The temporary Reader closes the file at the end of this statement, or when an exception leaves
  // run.
  Reader(file, path).run(sink);
}

void parse_vcf(std::string_view bytes, const std::string& name, GenotypeSink& sink) {
  quiet_htslib();
  // The memory file owns the copy from here on and frees it when closed.
  char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (!copy) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  // hopen takes the buffer over just when it succeeds, so the failure branch still has to free it.
  hFILE* memory = hopen("mem:", "rb:", copy, bytes.size());
  if (!memory) {
    std::free(copy);
    throw std::bad_alloc();
  }
  htsFile* file = hts_hopen(memory, name.c_str(), "r");
  if (!file) {
    // After a failed hts_hopen the memory stream still belongs to the caller and must be closed
    // here, before input_error leaves.
    const int closed = hclose(memory);  // frees the copy
    (void)closed;
    input_error(name + ": not a VCF or BCF file");
  }
  Reader(file, name).run(sink);
}

}  // namespace zmap
