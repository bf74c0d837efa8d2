/*
 * Parses Genepop text, which is written individual by individual, and hands it to a sink locus by
 * locus. The parser goes once through the lines: title, locus names up to the first Pop line, then
 * individuals, whose allele codes are appended to each locus's column. The sink hears nothing
 * until the whole text has passed its checks; it then gets the IDs, followed by one site per locus
 * in file order. The alleles of each site follow the order of those IDs, two per individual.
 */
#include "input/genepop_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "errors.hpp"
#include "input/text_lines.hpp"

namespace zmap {

namespace {

// Expects a trimmed line. "POP" and "pop north" match in any case; "Population" does not, as a
// blank must follow the third letter, and "pop 1, 0102" is an individual because of its comma.
bool is_pop_line(std::string_view line) {
  if (line.size() < 3 || line.find(',') != std::string_view::npos) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    if (std::tolower(static_cast<unsigned char>(line[k])) != "pop"[k]) return false;
  }
  return line.size() == 3 || line[3] == ' ' || line[3] == '\t';
}

// An empty string passes; read_genotype refuses it by its length.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Leading zeros drop out, so "098" gives 98. Callers pass two or three checked digits, so the
// value is at most 999, which fits the 16-bit codes and the table in hand_on.
int code_value(std::string_view digits) {
  int v = 0;
  for (const char c : digits) v = 10 * v + (c - '0');
  return v;
}

struct LocusColumn {
  std::string name;
  int width = 0;                     // digits per allele code, once a genotype has shown it
  std::size_t width_line = 0;        // where it was shown
  std::vector<std::uint16_t> codes;  // two per individual; 0 is missing
};

// Good for one run: the lines are consumed and the codes released as they are handed on. The path
// is held by reference and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, const std::string& path) : lines_(text), path_(path) {}

  void run(GenotypeSink& sink) {
    std::string_view line;
    if (!lines_.next(line)) input_error(path_ + ": the file is empty; expected a title line");
    title_blank_ = trim_blanks(line).empty();
    read_locus_names();
    read_individuals();
    sink.individuals(ids_);
    hand_on(sink);
  }

 private:
  std::string at() const { return path_ + ":" + std::to_string(lines_.number()); }

  // Names may stand one per line or several between commas. Returning consumes the first Pop line,
  // so read_individuals starts on the line after it.
  void read_locus_names() {
    std::string_view line;
    while (lines_.next(line)) {
      line = trim_blanks(line);
      if (line.empty()) continue;
      if (is_pop_line(line)) {
        if (loci_.empty()) input_error(at() + ": a Pop line before any locus name");
        return;
      }
      std::size_t begin = 0;
      // The <= lets a trailing comma yield one last empty piece, which is accepted because it ends
      // the line: "A,B," gives A and B, while "A,,B" is refused.
      while (begin <= line.size()) {
        std::size_t end = line.find(',', begin);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view name = trim_blanks(line.substr(begin, end - begin));
        if (!name.empty()) {
          loci_.push_back(LocusColumn{std::string(name), 0, 0, {}});
        } else if (end != line.size()) {
          input_error(at() + ": an empty locus name between commas");
        }
        begin = end + 1;
      }
    }
    if (!loci_.empty()) {
      input_error(path_ + ": no Pop line: the file holds locus names but no population");
    }
    input_error(path_ + (title_blank_ ? ": the file is empty (blank lines only); expected a title "
                                        "line, the locus names and Pop lines"
                                      : ": the file holds a title line but no locus names and "
                                        "no Pop line"));
  }

  void read_individuals() {
    std::string_view line;
    std::unordered_map<std::string, std::size_t> line_of;
    while (lines_.next(line)) {
      line = trim_blanks(line);
      // Further Pop lines are skipped, so the division into populations does not reach the sink.
      if (line.empty() || is_pop_line(line)) continue;
      const std::size_t comma = line.find(',');
      if (comma == std::string_view::npos) {
        input_error(at() + ": '" + std::string(line.substr(0, 40)) +
                    "' is neither a Pop line nor an individual written 'name, genotypes'");
      }
      std::string id(trim_blanks(line.substr(0, comma)));
      if (id.empty()) input_error(at() + ": an individual without a name before the comma");
      const auto [it, fresh] = line_of.emplace(id, lines_.number());
      if (!fresh) {
        input_error(at() + ": individual '" + id + "' is listed twice (also on line " +
                    std::to_string(it->second) + ")");
      }
      const std::vector<std::string_view> genotypes = blank_fields(line.substr(comma + 1));
      // Checked before any code is stored, so that every locus column grows by exactly two codes
      // per individual and stays aligned with ids_.
      if (genotypes.size() != loci_.size()) {
        input_error(at() + ": individual '" + id + "' has " + std::to_string(genotypes.size()) +
                    " genotypes where the file names " + std::to_string(loci_.size()) + " loci");
      }
      for (std::size_t l = 0; l < loci_.size(); ++l) read_genotype(genotypes[l], l);
      ids_.push_back(std::move(id));
    }
    if (ids_.empty()) input_error(path_ + ": no individual after the Pop line");
  }

  // Splits the digits in half: "098102" gives 98 and 102 at width 3, "0102" gives 1 and 2 at width
  // 2.
  void read_genotype(std::string_view g, std::size_t l) {
    LocusColumn& locus = loci_[l];
    const std::string where = at() + ": locus '" + locus.name + "' (genotype " +
                              std::to_string(l + 1) + "): " + quoted(g);
    if (!all_digits(g)) input_error(where + " is not a genotype of digits");
    if (g.size() == 2 || g.size() == 3) {
      input_error(where + " is a single allele code; only diploid genotypes are read");
    }
    if (g.size() != 4 && g.size() != 6) {
      input_error(where + " has " + std::to_string(g.size()) +
                  " digits; a genotype is two 2-digit or two 3-digit codes (0102, 102104)");
    }
    const int width = static_cast<int>(g.size() / 2);
    const int first = code_value(g.substr(0, g.size() / 2));
    const int second = code_value(g.substr(g.size() / 2));
    // A missing genotype holds no code whose width could be wrong.
    if (first != 0 || second != 0) {
      // The first genotype with a nonzero code fixes the width for its locus alone; other loci may
      // differ. A half-missing "000102" counts too, while "0000" is accepted among 3-digit codes.
      if (locus.width == 0) {
        locus.width = width;
        locus.width_line = lines_.number();
      } else if (locus.width != width) {
        input_error(where + " has " + std::to_string(width) +
                    "-digit codes, but the locus's genotypes before it (line " +
                    std::to_string(locus.width_line) + ") have " + std::to_string(locus.width) +
                    "-digit codes");
      }
    }
    locus.codes.push_back(static_cast<std::uint16_t>(first));
    locus.codes.push_back(static_cast<std::uint16_t>(second));
  }

  // Each locus with its codes numbered by value: 98 before 102.
  void hand_on(GenotypeSink& sink) {
    SiteCalls site;
    // Indexed by allele code, 0 to 999; -1 means not yet seen in the current locus.
    std::vector<int> index(1000, -1);
    for (std::size_t l = 0; l < loci_.size(); ++l) {
      LocusColumn& locus = loci_[l];
      std::vector<std::uint16_t> values;
      for (const std::uint16_t c : locus.codes) {
        if (c != 0 && index[c] == -1) {
          // Only marks the code as seen, so that it is listed once; its real number is set after
          // the sort.
          index[c] = 0;
          values.push_back(c);
        }
      }
      std::sort(values.begin(), values.end());
      site.name = locus.name;
      site.where = "locus " + std::to_string(l + 1);
      site.labels.clear();
      for (std::size_t a = 0; a < values.size(); ++a) {
        index[values[a]] = static_cast<int>(a);
        site.labels.push_back(std::to_string(values[a]));
      }
      site.alleles.clear();
      // Codes 102, 98, 0, 102 give the labels "98" and "102" and the alleles 1, 0, -1, 1.
      for (const std::uint16_t c : locus.codes) site.alleles.push_back(c == 0 ? -1 : index[c]);
      // Resets just the entries this locus used, so the next one starts with all -1 without
      // refilling the table.
      for (const std::uint16_t v : values) index[v] = -1;
      // Swapping with an empty vector gives the memory back, which clear() would not, so the
      // columns shrink away as the sites go out.
      std::vector<std::uint16_t>().swap(locus.codes);
      sink.site(site);
    }
  }

  TextLines lines_;
  bool title_blank_ = false;  // an empty file but for blank lines, when no locus follows
  const std::string& path_;
  std::vector<LocusColumn> loci_;
  std::vector<std::string> ids_;
};

}  // namespace

void parse_genepop(std::string_view text, const std::string& path, GenotypeSink& sink) {
  Parser(text, path).run(sink);
}

// The text stays alive here until parsing ends, since the parser works on a view of it.
void read_genepop(const std::string& path, GenotypeSink& sink) {
  const std::string text = read_text_file(path);
  parse_genepop(text, path, sink);
}

}  // namespace zmap
