#include "input/genotypes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <string_view>
#include <unordered_map>

#include "errors.hpp"
#include "in_parallel.hpp"
#include "numbers.hpp"

namespace zmap {

bool is_missing_allele(std::string_view label) {
  if (label.empty() || label == "NA" || label == "?") return true;
  const auto v = parse_number(label);
  return v && (*v == 0.0 || *v == -9.0);
}

std::optional<double> numeric_allele(std::string_view label) {
  const auto v = parse_number(label);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string allele_key(const std::string& label) {
  const auto v = numeric_allele(label);
  return v ? format_number(*v) : label;
}

namespace {

std::string trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Where the two alleles of one locus come from.
struct LocusSource {
  std::string name;
  std::size_t first_column;
  std::size_t second_column;  // == first_column when joined as a/b
};

struct AlleleCell {
  std::string first;
  std::string second;
};

// Two columns "L1a", "L1b" make the locus "L1": their common prefix without
// trailing separators, or the first name when they share nothing.
std::string pair_name(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  while (n > 0 && (a[n - 1] == '_' || a[n - 1] == '.' || a[n - 1] == '-' || a[n - 1] == ' ')) --n;
  return n == 0 ? a : a.substr(0, n);
}

bool is_name_separator(char c) { return c == '_' || c == '.' || c == '-' || c == ' '; }

// Whether two column names read as the two alleles of one locus: a common
// prefix followed by a/b or A/B, or by 1/2 after a separator ("L1_a" and
// "L1_b", "L1a" and "L1b", "L1.1" and "L1.2"). "M1" and "M2" do not: they are
// as likely two loci.
bool allele_pair_names(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  if (pair_name(a, b) == a) return false;  // no common locus name
  const std::string sa = a.substr(n);
  const std::string sb = b.substr(n);
  if ((sa == "a" && sb == "b") || (sa == "A" && sb == "B")) return true;
  return sa == "1" && sb == "2" && n > 0 && is_name_separator(a[n - 1]);
}

bool joined_layout(const CsvTable& table, const std::vector<std::size_t>& columns,
                   GenotypeLayout layout) {
  if (layout != GenotypeLayout::automatic) return layout == GenotypeLayout::joined;
  for (const CsvRow& row : table.rows) {
    for (const std::size_t c : columns) {
      if (row.fields[c].find('/') != std::string::npos) return true;
    }
  }
  // No cell holds a/b: two columns per locus, if their names say so (an odd
  // count is refused with its own message).
  if (columns.size() % 2 != 0) return false;
  for (std::size_t p = 0; p + 1 < columns.size(); p += 2) {
    const std::string& a = table.header[columns[p]];
    const std::string& b = table.header[columns[p + 1]];
    if (!allele_pair_names(a, b)) {
      input_error(table.path + ": no genotype cell holds two alleles a/b, and the columns '" + a +
                  "' and '" + b +
                  "' are not named as the two alleles of one locus (such as L1_a and L1_b, L1a "
                  "and L1b, or L1.1 and L1.2); is --kind right? Pass --genotypes split to read "
                  "every two columns as one locus");
    }
  }
  return false;
}

std::vector<LocusSource> locus_sources(const CsvTable& table,
                                       const std::vector<std::size_t>& columns, bool joined) {
  std::vector<LocusSource> sources;
  if (joined) {
    for (const std::size_t c : columns) {
      // A label column left in the data (an id) reads as one-allele genotypes.
      const bool any_pair = std::any_of(
          table.rows.begin(), table.rows.end(),
          [&](const CsvRow& row) { return row.fields[c].find('/') != std::string::npos; });
      const bool any_value =
          std::any_of(table.rows.begin(), table.rows.end(),
                      [&](const CsvRow& row) { return !is_missing_allele(row.fields[c]); });
      if (!any_pair && any_value) {
        input_error(table.path + ": column '" + table.header[c] +
                    "' holds no genotype written a/b; if it is not a locus, leave it out with "
                    "--ignore " +
                    table.header[c]);
      }
      sources.push_back({table.header[c], c, c});
    }
    return sources;
  }
  if (columns.size() % 2 != 0) {
    input_error(table.path + ": " + std::to_string(columns.size()) +
                " genotype columns, an odd number; give two columns per locus, or one column "
                "per locus holding a/b");
  }
  for (std::size_t p = 0; p < columns.size(); p += 2) {
    const std::string name = pair_name(table.header[columns[p]], table.header[columns[p + 1]]);
    for (const LocusSource& earlier : sources) {
      if (earlier.name != name) continue;
      input_error(table.path + ": the columns '" + table.header[columns[p]] + "' and '" +
                  table.header[columns[p + 1]] + "' make a locus '" + name + "', as do '" +
                  table.header[earlier.first_column] + "' and '" +
                  table.header[earlier.second_column] +
                  "'; two loci cannot share a name. Are these two columns per locus (is --kind "
                  "right)?");
    }
    sources.push_back({name, columns[p], columns[p + 1]});
  }
  return sources;
}

// In the split layout a cell holds one allele.
void refuse_two_alleles(const CsvTable& table, const CsvRow& row, std::size_t c) {
  if (row.fields[c].find('/') == std::string::npos) return;
  input_error(table.where(row, c) + ": '" + std::string(row.fields[c]) +
              "' holds two alleles, but the genotypes are read as one allele per column");
}

// The two alleles of a joined cell (both empty when missing).
AlleleCell read_joined_cell(const CsvTable& table, const CsvRow& row, const LocusSource& src,
                            bool partial_as_missing) {
  const std::string text(row.fields[src.first_column]);
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) {
    if (is_missing_allele(text) || partial_as_missing) return {"", ""};
    input_error(table.where(row, src.first_column) + ": genotype '" + text +
                "' has one allele, not two written a/b; if such genotypes are partial ones "
                "(as some exporters write them), pass --partial-genotypes missing to read them "
                "as missing");
  }
  if (text.find('/', slash + 1) != std::string::npos) {
    input_error(table.where(row, src.first_column) + ": genotype '" + text +
                "' has more than two alleles");
  }
  return {trim(text.substr(0, slash)), trim(text.substr(slash + 1))};
}

// Numeric order when the labels are numbers (so 98 comes before 102), text
// order otherwise. The labels are keys from allele_key, so no two are equal
// numbers.
std::vector<std::string> ordered_labels(std::vector<std::string> labels, bool numeric) {
  if (numeric) {
    std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
      return *numeric_allele(a) < *numeric_allele(b);
    });
  } else {
    std::sort(labels.begin(), labels.end());
  }
  return labels;
}

// The first observed allele of a locus that is a number, and the first that is text.
struct LabelKinds {
  const CsvRow* numeric_row = nullptr;
  std::string numeric_label;
  const CsvRow* text_row = nullptr;
  std::string text_label;
  std::size_t numeric_column = 0;
  std::size_t text_column = 0;

  void see(const std::string& label, bool numeric, const CsvRow& row, std::size_t column) {
    const CsvRow*& first = numeric ? numeric_row : text_row;
    if (first) return;
    first = &row;
    (numeric ? numeric_label : text_label) = label;
    (numeric ? numeric_column : text_column) = column;
  }

  // One meaning per label: a locus whose alleles are partly numbers and
  // partly text would number "108" and "108.0" apart from "A1" by accident.
  void refuse_mixed(const CsvTable& table, const std::string& locus) const {
    if (!numeric_row || !text_row) return;
    const bool text_later = text_row->line > numeric_row->line ||
                            (text_row->line == numeric_row->line && text_column > numeric_column);
    const CsvRow& row = text_later ? *text_row : *numeric_row;
    const std::size_t column = text_later ? text_column : numeric_column;
    input_error(table.where(row, column) + ": allele '" +
                (text_later ? text_label : numeric_label) + "' is " +
                (text_later ? "text" : "a number") + ", but locus '" + locus + "' has " +
                (text_later ? "numeric" : "text") + " alleles (first '" +
                (text_later ? numeric_label : text_label) + "' on line " +
                std::to_string((text_later ? numeric_row : text_row)->line) +
                "); a locus's alleles must be all numbers or all text");
  }
};

// What each distinct text of a locus read as. A locus holds few (a SNP's
// three genotypes), and most are short: a text of up to 7 bytes is packed
// with its length into one integer, found by a linear search of a few
// integers (a hash table past a few dozen). Values never move.
template <typename Value>
class TextMemo {
 public:
  const Value* find(std::string_view text) const {
    std::uint64_t key = 0;
    if (!pack(text, key)) {
      const auto found = long_.find(text);
      return found == long_.end() ? nullptr : found->second;
    }
    if (!short_index_.empty()) {
      const auto found = short_index_.find(key);
      return found == short_index_.end() ? nullptr : found->second;
    }
    for (std::size_t e = 0; e < short_keys_.size(); ++e) {
      if (short_keys_[e] == key) return short_values_[e];
    }
    return nullptr;
  }

  const Value& add(std::string_view text, Value value) {
    const Value* stored = &values_.emplace_back(std::move(value));
    std::uint64_t key = 0;
    if (!pack(text, key)) {
      long_.emplace(text, stored);
    } else if (!short_index_.empty()) {
      short_index_.emplace(key, stored);
    } else {
      short_keys_.push_back(key);
      short_values_.push_back(stored);
      if (short_keys_.size() > kLinear) {
        for (std::size_t e = 0; e < short_keys_.size(); ++e) {
          short_index_.emplace(short_keys_[e], short_values_[e]);
        }
      }
    }
    return *stored;
  }

 private:
  static constexpr std::size_t kLinear = 32;

  static bool pack(std::string_view text, std::uint64_t& key) noexcept {
    if (text.size() > 7) return false;
    key = static_cast<std::uint64_t>(text.size()) << 56;
    for (std::size_t i = 0; i < text.size(); ++i) {
      key |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    }
    return true;
  }

  std::deque<Value> values_;
  std::vector<std::uint64_t> short_keys_;
  std::vector<const Value*> short_values_;
  std::unordered_map<std::uint64_t, const Value*> short_index_;
  std::unordered_map<std::string_view, const Value*> long_;
};

// One allele as written: missing, or its label and the index of its key
// among the keys of its locus.
struct Allele {
  bool missing = true;
  bool numeric = false;
  std::string label;
  int key = -1;
};

// A locus being coded. A table holds few distinct texts per locus (a SNP's
// three genotypes), so each text is read once and remembered: the labels'
// numbers are parsed once per locus, not once per individual.
class LocusCoder {
 public:
  LocusCoder(const CsvTable& table, const LocusSource& source, bool partial_as_missing)
      : table_(table), source_(source), partial_as_missing_(partial_as_missing) {}

  // Codes individual k into its two data columns: 0 for a missing allele,
  // else 1 + the index of its key (renumbered by finish()). The first
  // malformed cell is kept, not thrown, so that the loci's errors come in
  // the order of the loci.
  void read(std::size_t k, double* first, double* second) {
    if (failure_) return;
    const CsvRow& row = table_.rows[k];
    try {
      if (source_.first_column == source_.second_column) {
        const auto& pair = joined(row);
        *first = note(pair.first, row, source_.first_column);
        *second = note(pair.second, row, source_.first_column);
      } else {
        const Allele& a = split(row, source_.first_column);
        const Allele& b = split(row, source_.second_column);
        *first = note(a, row, source_.first_column);
        *second = note(b, row, source_.second_column);
      }
    } catch (const Failure&) {
      failure_ = std::current_exception();
    }
  }

  // The locus's alleles in their order, each cell rewritten as 1 + its
  // allele's place in it; or, kept in `failure`, the locus's first error.
  struct Ranked {
    std::exception_ptr failure;
    std::vector<std::string> labels;
  };
  Ranked rank(double* first, double* second, std::size_t n) const {
    Ranked r;
    r.failure = failure_;
    if (failure_) return r;
    try {
      kinds_.refuse_mixed(table_, source_.name);
      if (keys_.empty()) {
        input_error(table_.path + ": locus '" + source_.name +
                    "' has no observed allele; leave its columns out with --columns or --ignore");
      }
    } catch (const Failure&) {
      r.failure = std::current_exception();
      return r;
    }
    r.labels = ordered_labels(keys_, kinds_.numeric_row != nullptr);
    std::unordered_map<std::string, int> place;
    for (std::size_t a = 0; a < r.labels.size(); ++a) {
      place.emplace(r.labels[a], 1 + static_cast<int>(a));
    }
    std::vector<double> by_key(keys_.size());
    for (std::size_t key = 0; key < keys_.size(); ++key) by_key[key] = place.at(keys_[key]);
    for (double* column : {first, second}) {
      for (std::size_t k = 0; k < n; ++k) {
        if (column[k] != 0.0) column[k] = by_key[static_cast<std::size_t>(column[k]) - 1];
      }
    }
    return r;
  }

 private:
  double note(const Allele& a, const CsvRow& row, std::size_t column) {
    if (a.missing) return 0.0;
    kinds_.see(a.label, a.numeric, row, column);
    return static_cast<double>(a.key + 1);
  }

  const std::pair<Allele, Allele>& joined(const CsvRow& row) {
    const std::string_view text = row.fields[source_.first_column];
    if (const auto* known = joined_.find(text)) return *known;
    const AlleleCell cell = read_joined_cell(table_, row, source_, partial_as_missing_);
    return joined_.add(text, std::make_pair(allele(cell.first), allele(cell.second)));
  }

  const Allele& split(const CsvRow& row, std::size_t c) {
    const std::string_view text = row.fields[c];
    if (const auto* known = split_.find(text)) return *known;
    refuse_two_alleles(table_, row, c);
    return split_.add(text, allele(std::string(text)));
  }

  Allele allele(const std::string& label) {
    Allele a;
    if (is_missing_allele(label)) return a;
    a.missing = false;
    a.numeric = numeric_allele(label).has_value();
    a.label = label;
    const auto [entry, added] =
        key_index_.emplace(allele_key(label), static_cast<int>(keys_.size()));
    if (added) keys_.push_back(entry->first);
    a.key = entry->second;
    return a;
  }

  const CsvTable& table_;
  const LocusSource& source_;
  const bool partial_as_missing_;
  // Keyed by views of the table's own text, which outlives the coder.
  TextMemo<std::pair<Allele, Allele>> joined_;
  TextMemo<Allele> split_;
  std::unordered_map<std::string, int> key_index_;
  std::vector<std::string> keys_;  // in order of first appearance
  LabelKinds kinds_;
  std::exception_ptr failure_;  // the locus's first malformed cell
};

// Loci are read a block at a time, row by row: a row's cells of one block
// lie side by side, where one locus at a time would stride across every row.
// Blocks are independent and go to several threads.
constexpr std::size_t kLociPerBlock = 256;

using Ranked = LocusCoder::Ranked;

void rank_block(const CsvTable& table, const std::vector<LocusSource>& sources,
                bool partial_as_missing, std::size_t begin, Samples& s,
                std::vector<Ranked>& ranked) {
  const auto n = static_cast<std::size_t>(s.n_ind);
  const std::size_t end = std::min(sources.size(), begin + kLociPerBlock);
  auto column = [&](std::size_t l, std::size_t side) { return s.data.data() + n * (2 * l + side); };
  // The block's codes are unset until read: zeroed here, in parallel with
  // the other blocks, so that a locus whose reading fails holds no garbage.
  std::fill(column(begin, 0), column(end, 0), 0.0);
  std::vector<LocusCoder> coders;
  coders.reserve(end - begin);
  for (std::size_t l = begin; l < end; ++l) {
    coders.emplace_back(table, sources[l], partial_as_missing);
  }
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t l = begin; l < end; ++l) {
      coders[l - begin].read(k, column(l, 0) + k, column(l, 1) + k);
    }
  }
  for (std::size_t l = begin; l < end; ++l) {
    ranked[l] = coders[l - begin].rank(column(l, 0), column(l, 1), n);
  }
}

}  // namespace

void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s, bool partial_as_missing, unsigned threads) {
  const bool joined = joined_layout(table, columns, layout);
  const std::vector<LocusSource> sources = locus_sources(table, columns, joined);
  const auto n = static_cast<std::size_t>(s.n_ind);
  s.data = Observations();
  s.data.resize(n * 2 * sources.size());  // each block zeroes its own
  s.n_col = static_cast<int>(2 * sources.size());
  std::vector<Ranked> ranked(sources.size());
  const std::size_t blocks = (sources.size() + kLociPerBlock - 1) / kLociPerBlock;
  in_parallel(blocks, threads, [&](std::size_t b) {
    rank_block(table, sources, partial_as_missing, b * kLociPerBlock, s, ranked);
  });
  // In locus order: the first locus's error is the one reported, and each
  // locus's codes follow the previous locus's.
  std::vector<double> shifts(sources.size());
  int next_code = 1;
  for (std::size_t l = 0; l < sources.size(); ++l) {
    if (ranked[l].failure) std::rethrow_exception(ranked[l].failure);
    const int count = static_cast<int>(ranked[l].labels.size());
    Locus locus;
    locus.name = sources[l].name;
    locus.first_code = next_code;
    locus.labels = std::move(ranked[l].labels);
    shifts[l] = static_cast<double>(next_code - 1);
    if (next_code > 2147483647 - count) input_error(table.path + ": too many alleles");
    next_code += count;
    s.n_alleles.push_back(count);
    s.variable_names.push_back(locus.name);
    s.loci.push_back(std::move(locus));
  }
  in_parallel(blocks, threads, [&](std::size_t b) {
    const std::size_t end = std::min(sources.size(), (b + 1) * kLociPerBlock);
    for (std::size_t l = b * kLociPerBlock; l < end; ++l) {
      for (double* code = s.data.data() + n * 2 * l; code != s.data.data() + n * 2 * (l + 1);
           ++code) {
        if (*code != 0.0) *code += shifts[l];
      }
    }
  });
}

}  // namespace zmap
