#include "analysis/tables/genotypes.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <unordered_map>

#include "analysis/tables/genotype_names.hpp"
#include "analysis/tables/in_parallel.hpp"
#include "analysis/tables/numbers.hpp"

namespace zonaris::analysis::tables {

bool is_missing_allele(std::string_view label) {
  if (label.empty() || label == "NA" || label == "?") return true;
  const Number n = read_number(label);
  return n.reading == Reading::number && (n.value == 0.0 || n.value == -9.0);
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool has_slash(std::string_view s) { return s.find('/') != std::string_view::npos; }

bool any_cell(const TextTable& table, std::size_t c, bool (*test)(std::string_view)) {
  for (std::size_t r = 0; r < table.n_rows; ++r) {
    if (test(table.cell(r, c))) return true;
  }
  return false;
}

bool joined_layout(const TextTable& table, int layout) {
  if (layout != ZNA_LAYOUT_AUTO) return layout == ZNA_LAYOUT_JOINED;
  for (std::size_t c = 0; c < table.n_columns; ++c) {
    if (any_cell(table, c, has_slash)) return true;
  }
  // No cell holds a/b: two columns per locus, if their names say so (an odd
  // count is refused with its own message).
  if (table.n_columns % 2 != 0) return false;
  for (std::size_t p = 0; p + 1 < table.n_columns; p += 2) {
    const std::string a = table.name(p);
    const std::string b = table.name(p + 1);
    if (!allele_pair_names(a, b)) {
      refuse_column(p, "no genotype cell holds two alleles a/b, and the columns '" + a + "' and '" +
                           b +
                           "' are not named as the two alleles of one locus (such as L1_a and "
                           "L1_b, L1a and L1b, or L1.1 and L1.2); is {--kind} right? Pass "
                           "{--genotypes split} to read every two columns as one locus");
    }
  }
  return false;
}

// In the split layout a cell holds one allele.
void refuse_two_alleles(std::string_view text, std::size_t row, std::size_t c) {
  if (!has_slash(text)) return;
  refuse_cell(row, c,
              quoted(text) + " holds two alleles, but the genotypes are read as one allele per "
                             "column");
}

struct AlleleCell {
  std::string_view first;
  std::string_view second;
};

// The two alleles of a joined cell (both empty when missing).
AlleleCell read_joined_cell(std::string_view text, std::size_t row, std::size_t c,
                            bool partial_as_missing) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    if (is_missing_allele(text) || partial_as_missing) return {};
    refuse_cell(row, c,
                "genotype " + quoted(text) +
                    " has one allele, not two written a/b; if such genotypes are partial ones "
                    "(as some exporters write them), pass {--partial-genotypes missing} to read "
                    "them as missing");
  }
  if (text.find('/', slash + 1) != std::string_view::npos) {
    refuse_cell(row, c, "genotype " + quoted(text) + " has more than two alleles");
  }
  return {trim(text.substr(0, slash)), trim(text.substr(slash + 1))};
}

// The first observed allele of a locus that is a number, and the first that is text.
struct LabelKinds {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t numeric_row = none, numeric_column = 0;
  std::size_t text_row = none, text_column = 0;
  std::string numeric_label, text_label;

  void see(const std::string& label, bool numeric, std::size_t row, std::size_t column) {
    std::size_t& first = numeric ? numeric_row : text_row;
    if (first != none) return;
    first = row;
    (numeric ? numeric_label : text_label) = label;
    (numeric ? numeric_column : text_column) = column;
  }
  bool numeric() const { return numeric_row != none; }

  // One meaning per label: a locus whose alleles are partly numbers and
  // partly text would number "108" and "108.0" apart from "A1" by accident.
  void refuse_mixed(const std::string& locus) const {
    if (numeric_row == none || text_row == none) return;
    const bool text_later =
        text_row > numeric_row || (text_row == numeric_row && text_column > numeric_column);
    const std::size_t row = text_later ? text_row : numeric_row;
    const std::size_t column = text_later ? text_column : numeric_column;
    refuse_cell(row, column,
                "allele " + quoted(text_later ? text_label : numeric_label) + " is " +
                    (text_later ? "text" : "a number") + ", but locus '" + locus + "' has " +
                    (text_later ? "numeric" : "text") + " alleles (first " +
                    quoted(text_later ? numeric_label : text_label) + " {on row " +
                    std::to_string(text_later ? numeric_row : text_row) +
                    "}); a locus's alleles must be all numbers or all text");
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

// A locus being coded. Each distinct text is read once and remembered: the
// labels' numbers are parsed once per locus, not once per individual.
class LocusCoder {
 public:
  LocusCoder(const TextTable& table, const LocusSource& source, bool partial_as_missing)
      : table_(table), source_(source), partial_as_missing_(partial_as_missing) {}

  // Codes individual k into its two data columns: 0 for a missing allele,
  // else 1 + the index of its key (renumbered by rank()). The first refused
  // cell is kept, not thrown, so that the loci's refusals come in the order
  // of the loci.
  void read(std::size_t k, double* first, double* second) {
    if (failure_) return;
    try {
      if (source_.first_column == source_.second_column) {
        const auto& pair = joined(k);
        *first = note(pair.first, k, source_.first_column);
        *second = note(pair.second, k, source_.first_column);
      } else {
        const Allele& a = split(k, source_.first_column);
        const Allele& b = split(k, source_.second_column);
        *first = note(a, k, source_.first_column);
        *second = note(b, k, source_.second_column);
      }
    } catch (const Refusal&) {
      failure_ = std::current_exception();
    }
  }

  // The locus's alleles in their order, each cell rewritten as 1 + its
  // allele's place in it; or, kept in `failure`, the locus's first refusal.
  struct Ranked {
    std::exception_ptr failure;
    std::vector<std::string> labels;
  };
  Ranked rank(double* first, double* second, std::size_t n) const {
    Ranked r;
    r.failure = failure_;
    if (failure_) return r;
    try {
      kinds_.refuse_mixed(source_.name);
      if (keys_.empty()) {
        refuse_column(source_.first_column,
                      "locus '" + source_.name +
                          "' has no observed allele; leave its columns out with {--columns} or "
                          "{--ignore}");
      }
    } catch (const Refusal&) {
      r.failure = std::current_exception();
      return r;
    }
    r.labels = ordered_labels(keys_, kinds_.numeric());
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
  // Numeric order when the labels are numbers (so 98 comes before 102), text
  // order otherwise. The labels are keys, so no two are equal numbers.
  static std::vector<std::string> ordered_labels(std::vector<std::string> labels, bool numeric) {
    if (numeric) {
      std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
        return read_number(a).value < read_number(b).value;
      });
    } else {
      std::sort(labels.begin(), labels.end());
    }
    return labels;
  }

  double note(const Allele& a, std::size_t row, std::size_t column) {
    if (a.missing) return 0.0;
    kinds_.see(a.label, a.numeric, row, column);
    return static_cast<double>(a.key + 1);
  }

  const std::pair<Allele, Allele>& joined(std::size_t row) {
    const std::string_view text = table_.cell(row, source_.first_column);
    if (const auto* known = joined_.find(text)) return *known;
    const AlleleCell cell = read_joined_cell(text, row, source_.first_column, partial_as_missing_);
    return joined_.add(text, std::make_pair(allele(cell.first, row, source_.first_column),
                                            allele(cell.second, row, source_.first_column)));
  }

  const Allele& split(std::size_t row, std::size_t c) {
    const std::string_view text = table_.cell(row, c);
    if (const auto* known = split_.find(text)) return *known;
    refuse_two_alleles(text, row, c);
    return split_.add(text, allele(text, row, c));
  }

  // One text per allele: a numeric label as the shortest text of its number
  // ("108", "108.0" and "1.08e2" are all "108"), any other label as it is. A
  // decimal beyond a double's range is refused, not taken for text.
  Allele allele(std::string_view label, std::size_t row, std::size_t column) {
    Allele a;
    if (is_missing_allele(label)) return a;
    const Number n = read_number(label);
    if (n.reading == Reading::overflow || n.reading == Reading::underflow) {
      refuse_cell(row, column, "allele " + quoted(label) + " " + reading_problem(n.reading));
    }
    a.missing = false;
    a.numeric = n.reading == Reading::number && std::isfinite(n.value);
    a.label = std::string(label);
    const auto [entry, added] = key_index_.emplace(a.numeric ? shortest_text(n.value) : a.label,
                                                   static_cast<int>(keys_.size()));
    if (added) keys_.push_back(entry->first);
    a.key = entry->second;
    return a;
  }

  const TextTable& table_;
  const LocusSource& source_;
  const bool partial_as_missing_;
  // Keyed by views of the host's text, which outlives the coder.
  TextMemo<std::pair<Allele, Allele>> joined_;
  TextMemo<Allele> split_;
  std::unordered_map<std::string, int> key_index_;
  std::vector<std::string> keys_;  // in order of first appearance
  LabelKinds kinds_;
  std::exception_ptr failure_;  // the locus's first refused cell
};

// Loci are read a block at a time, row by row, the blocks on several threads.
constexpr std::size_t kLociPerBlock = 256;

using Ranked = LocusCoder::Ranked;

void rank_block(const TextTable& table, const std::vector<LocusSource>& sources,
                bool partial_as_missing, std::size_t begin, double* codes,
                std::vector<Ranked>& ranked) {
  const std::size_t n = table.n_rows;
  const std::size_t end = std::min(sources.size(), begin + kLociPerBlock);
  auto column = [&](std::size_t l, std::size_t side) { return codes + n * (2 * l + side); };
  // Zeroed here, in parallel with the other blocks, so that a locus whose
  // reading fails holds no garbage.
  std::fill(column(begin, 0), column(end, 0), 0.0);
  std::vector<LocusCoder> coders;
  coders.reserve(end - begin);
  for (std::size_t l = begin; l < end; ++l)
    coders.emplace_back(table, sources[l], partial_as_missing);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t l = begin; l < end; ++l) {
      coders[l - begin].read(k, column(l, 0) + k, column(l, 1) + k);
    }
  }
  for (std::size_t l = begin; l < end; ++l) {
    ranked[l] = coders[l - begin].rank(column(l, 0), column(l, 1), n);
  }
}

// Band scores read as split genotypes: 0 reads as a missing allele, so every
// locus has the one allele 1.
void refuse_band_scores(const TextTable& table, const std::vector<LocusSource>& sources,
                        const std::vector<CodedLocus>& loci) {
  if (sources.empty() || sources[0].first_column == sources[0].second_column) return;
  for (const CodedLocus& locus : loci) {
    if (locus.labels.size() != 1 || locus.labels[0] != "1") return;
  }
  const std::size_t c = sources[0].first_column;
  std::size_t row = 0;
  while (row + 1 < table.n_rows && is_missing_allele(table.cell(row, c))) ++row;
  refuse_cell(row, c,
              "every allele of every locus is 1, and 0 reads as a missing allele: these look "
              "like band scores (0/1), not genotypes; is {--kind} right?");
}

}  // namespace

std::vector<LocusSource> locus_sources(const TextTable& table, int layout) {
  const bool joined = joined_layout(table, layout);
  std::vector<LocusSource> sources;
  if (joined) {
    for (std::size_t c = 0; c < table.n_columns; ++c) {
      // A label column left in the data (an id) reads as one-allele genotypes.
      const bool any_value =
          any_cell(table, c, [](std::string_view s) { return !is_missing_allele(s); });
      if (!any_cell(table, c, has_slash) && any_value) {
        refuse_column(c, "column '" + table.name(c) +
                             "' holds no genotype written a/b; if it is not a locus, leave it "
                             "out with {--ignore " +
                             table.name(c) + "}");
      }
      sources.push_back({table.name(c), c, c});
    }
    return sources;
  }
  if (table.n_columns % 2 != 0) {
    refuse_column(table.n_columns - 1,
                  std::to_string(table.n_columns) +
                      " genotype columns, an odd number; give two columns per locus, or one "
                      "column per locus holding a/b");
  }
  for (std::size_t p = 0; p < table.n_columns; p += 2) {
    const std::string name = pair_name(table.name(p), table.name(p + 1));
    for (const LocusSource& earlier : sources) {
      if (earlier.name != name) continue;
      refuse_column(p, "the columns '" + table.name(p) + "' and '" + table.name(p + 1) +
                           "' make a locus '" + name + "', as do '" +
                           table.name(earlier.first_column) + "' and '" +
                           table.name(earlier.second_column) +
                           "'; two loci cannot share a name. Are these two columns per locus "
                           "(is {--kind} right)?");
    }
    sources.push_back({name, p, p + 1});
  }
  return sources;
}

std::vector<CodedLocus> code_genotypes(const TextTable& table,
                                       const std::vector<LocusSource>& sources,
                                       bool partial_as_missing, unsigned threads, double* codes,
                                       int* n_alleles) {
  const std::size_t n = table.n_rows;
  std::vector<Ranked> ranked(sources.size());
  const std::size_t blocks = (sources.size() + kLociPerBlock - 1) / kLociPerBlock;
  in_parallel(blocks, threads, [&](std::size_t b) {
    rank_block(table, sources, partial_as_missing, b * kLociPerBlock, codes, ranked);
  });
  // In locus order: the first locus's refusal is the one reported, and each
  // locus's codes follow the previous locus's.
  std::vector<double> shifts(sources.size());
  std::vector<CodedLocus> loci;
  loci.reserve(sources.size());
  int next_code = 1;
  for (std::size_t l = 0; l < sources.size(); ++l) {
    if (ranked[l].failure) std::rethrow_exception(ranked[l].failure);
    const int count = static_cast<int>(ranked[l].labels.size());
    shifts[l] = static_cast<double>(next_code - 1);
    if (next_code > INT_MAX - count) refuse_column(sources[l].first_column, "too many alleles");
    next_code += count;
    n_alleles[l] = count;
    loci.push_back({sources[l].name, std::move(ranked[l].labels)});
  }
  refuse_band_scores(table, sources, loci);
  in_parallel(blocks, threads, [&](std::size_t b) {
    const std::size_t end = std::min(sources.size(), (b + 1) * kLociPerBlock);
    for (std::size_t l = b * kLociPerBlock; l < end; ++l) {
      for (double* code = codes + n * 2 * l; code != codes + n * 2 * (l + 1); ++code) {
        if (*code != 0.0) *code += shifts[l];
      }
    }
  });
  return loci;
}

}  // namespace zonaris::analysis::tables
