#include "analysis/tables/genotype_coder.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "analysis/tables/in_parallel.hpp"
#include "analysis/tables/numbers.hpp"

namespace zonaris::analysis::tables {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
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
// integers (a hash table past a few dozen). Values never move. A longer text
// is copied, since the rows it came from are gone by the next ones.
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
      long_.emplace(long_texts_.emplace_back(text), stored);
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
  std::deque<std::string> long_texts_;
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

// A locus being coded, its rows handed in a few at a time. Each distinct
// text is read once and remembered: the labels' numbers are parsed once per
// locus, not once per individual.
class LocusCoder {
 public:
  LocusCoder(const LocusSource& source, bool partial_as_missing)
      : source_(source), partial_as_missing_(partial_as_missing) {}

  // Codes row k of `rows`, row `row` of the table, into its two numbers: 0
  // for a missing allele, else 1 + the index of its key (renumbered by
  // rank()). The first refused cell is kept, not thrown, so that the loci's
  // refusals come in the order of the loci.
  void read(const TextTable& rows, std::size_t k, std::size_t row, std::uint32_t& first,
            std::uint32_t& second) {
    first = second = 0;
    if (failure_) return;
    try {
      if (source_.first_column == source_.second_column) {
        const auto& pair = joined(rows.cell(k, source_.first_column), row);
        first = note(pair.first, row, source_.first_column);
        second = note(pair.second, row, source_.first_column);
      } else {
        const Allele& a = split(rows.cell(k, source_.first_column), row, source_.first_column);
        const Allele& b = split(rows.cell(k, source_.second_column), row, source_.second_column);
        first = note(a, row, source_.first_column);
        second = note(b, row, source_.second_column);
      }
    } catch (const Refusal&) {
      failure_ = std::current_exception();
    }
  }

  std::size_t keys() const { return keys_.size(); }

  // The locus's alleles in their order, each of its 2n numbers rewritten as
  // 1 + its allele's place in it; or, kept in `failure`, the locus's first
  // refusal.
  struct Ranked {
    std::exception_ptr failure;
    std::vector<std::string> labels;
  };
  template <class T>
  Ranked rank(T* numbers, std::size_t count) const {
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
    std::unordered_map<std::string, T> place;
    for (std::size_t a = 0; a < r.labels.size(); ++a) {
      place.emplace(r.labels[a], static_cast<T>(1 + a));
    }
    std::vector<T> by_key(keys_.size() + 1, 0);
    for (std::size_t key = 0; key < keys_.size(); ++key) by_key[key + 1] = place.at(keys_[key]);
    for (std::size_t e = 0; e < count; ++e) numbers[e] = by_key[numbers[e]];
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

  std::uint32_t note(const Allele& a, std::size_t row, std::size_t column) {
    if (a.missing) return 0;
    kinds_.see(a.label, a.numeric, row, column);
    return static_cast<std::uint32_t>(a.key + 1);
  }

  const std::pair<Allele, Allele>& joined(std::string_view text, std::size_t row) {
    if (const auto* known = joined_.find(text)) return *known;
    const AlleleCell cell = read_joined_cell(text, row, source_.first_column, partial_as_missing_);
    return joined_.add(text, std::make_pair(allele(cell.first, row, source_.first_column),
                                            allele(cell.second, row, source_.first_column)));
  }

  const Allele& split(std::string_view text, std::size_t row, std::size_t c) {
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

  const LocusSource& source_;
  const bool partial_as_missing_;
  TextMemo<std::pair<Allele, Allele>> joined_;
  TextMemo<Allele> split_;
  std::unordered_map<std::string, int> key_index_;
  std::vector<std::string> keys_;  // in order of first appearance
  LabelKinds kinds_;
  std::exception_ptr failure_;  // the locus's first refused cell
};

// Loci are read a block at a time, row by row, the blocks on several threads.
constexpr std::size_t kLociPerBlock = 256;

// A byte holds a number below 255, as the compact genotypes' bytes do.
constexpr std::size_t kByteAlleles = 255;

}  // namespace

bool any_joined_cell(const TextTable& rows) {
  for (std::size_t c = 0; c < rows.n_columns; ++c) {
    for (std::size_t r = 0; r < rows.n_rows; ++r) {
      if (has_slash(rows.cell(r, c))) return true;
    }
  }
  return false;
}

// The coders of a block of loci and their numbers: bytes until one of its
// loci has 255 alleles, then words.
struct GenotypeCoder::Block {
  std::size_t begin = 0;
  std::vector<LocusCoder> coders;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> words;
  std::vector<LocusCoder::Ranked> ranked;

  bool wide() const { return !words.empty(); }
  void widen() {
    words.assign(bytes.begin(), bytes.end());
    bytes = std::vector<std::uint8_t>();
  }
};

GenotypeCoder::GenotypeCoder(std::vector<std::string> names, std::size_t n_rows, int layout,
                             bool any_joined, bool partial_as_missing, unsigned threads)
    : names_(std::move(names)), n_rows_(n_rows), partial_as_missing_(partial_as_missing),
      threads_(threads) {
  joined_ = reads_joined(names_, layout, any_joined);
  sources_ = locus_sources(names_, joined_);
  if (joined_) {
    pair_seen_.assign(names_.size(), 0);
    value_seen_.assign(names_.size(), 0);
  }
  for (std::size_t begin = 0; begin < sources_.size(); begin += kLociPerBlock) {
    auto block = std::make_unique<Block>();
    block->begin = begin;
    const std::size_t end = std::min(sources_.size(), begin + kLociPerBlock);
    block->coders.reserve(end - begin);
    for (std::size_t l = begin; l < end; ++l) {
      block->coders.emplace_back(sources_[l], partial_as_missing_);
    }
    blocks_.push_back(std::move(block));
  }
}

GenotypeCoder::~GenotypeCoder() = default;

void GenotypeCoder::add(const TextTable& rows) {
  const std::size_t n = n_rows_;
  const std::size_t first_row = rows_seen_;
  if (rows.n_columns != names_.size() || rows.n_rows > n - first_row) {
    throw std::logic_error("genotype coder: rows beyond the table's");
  }
  rows_seen_ += rows.n_rows;
  if (!joined_) {
    for (std::size_t k = 0; k < rows.n_rows && first_value_row_ == static_cast<std::size_t>(-1);
         ++k) {
      if (!is_missing_allele(rows.cell(k, 0))) first_value_row_ = first_row + k;
    }
  }
  in_parallel(blocks_.size(), threads_, [&](std::size_t b) {
    Block& block = *blocks_[b];
    const std::size_t count = block.coders.size();
    // Allocated here, in parallel with the other blocks.
    if (block.bytes.empty() && !block.wide()) block.bytes.assign(count * 2 * n, 0);
    for (std::size_t k = 0; k < rows.n_rows; ++k) {
      const std::size_t row = first_row + k;
      for (std::size_t i = 0; i < count; ++i) {
        LocusCoder& coder = block.coders[i];
        std::uint32_t first = 0, second = 0;
        coder.read(rows, k, row, first, second);
        if (!block.wide() && coder.keys() >= kByteAlleles) block.widen();
        const std::size_t at = 2 * n * i + row;
        if (block.wide()) {
          block.words[at] = first;
          block.words[at + n] = second;
        } else {
          block.bytes[at] = static_cast<std::uint8_t>(first);
          block.bytes[at + n] = static_cast<std::uint8_t>(second);
        }
      }
    }
    if (!joined_) return;
    // A joined column stops being watched at its first a/b cell.
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t c = sources_[block.begin + i].first_column;
      for (std::size_t k = 0; k < rows.n_rows && !pair_seen_[c]; ++k) {
        const std::string_view cell = rows.cell(k, c);
        if (has_slash(cell)) pair_seen_[c] = 1;
        if (!value_seen_[c] && !is_missing_allele(cell)) value_seen_[c] = 1;
      }
    }
  });
}

void GenotypeCoder::check_columns() const {
  if (rows_seen_ != n_rows_) throw std::logic_error("genotype coder: rows missing");
  if (!joined_) return;
  // A label column left in the data (an id) reads as one-allele genotypes.
  for (std::size_t c = 0; c < names_.size(); ++c) {
    if (!pair_seen_[c] && value_seen_[c]) refuse_unpaired_column(c, names_[c]);
  }
}

std::vector<CodedLocus> GenotypeCoder::finish() {
  check_columns();
  const std::size_t n = n_rows_;
  in_parallel(blocks_.size(), threads_, [&](std::size_t b) {
    Block& block = *blocks_[b];
    if (block.bytes.empty() && !block.wide()) block.bytes.assign(block.coders.size() * 2 * n, 0);
    block.ranked.resize(block.coders.size());
    for (std::size_t i = 0; i < block.coders.size(); ++i) {
      block.ranked[i] = block.wide() ? block.coders[i].rank(block.words.data() + 2 * n * i, 2 * n)
                                     : block.coders[i].rank(block.bytes.data() + 2 * n * i, 2 * n);
    }
  });
  // In locus order: the first locus's refusal is the one reported, and each
  // locus's codes follow the previous locus's.
  std::vector<CodedLocus> loci;
  loci.reserve(sources_.size());
  int next_code = 1;
  for (const auto& block : blocks_) {
    for (std::size_t i = 0; i < block->coders.size(); ++i) {
      const LocusSource& source = sources_[block->begin + i];
      LocusCoder::Ranked& ranked = block->ranked[i];
      if (ranked.failure) std::rethrow_exception(ranked.failure);
      const int count = static_cast<int>(ranked.labels.size());
      if (next_code > INT_MAX - count) refuse_column(source.first_column, "too many alleles");
      next_code += count;
      loci.push_back({source.name, std::move(ranked.labels)});
    }
    block->ranked = std::vector<LocusCoder::Ranked>();
  }
  refuse_band_scores(loci);
  return loci;
}

// Band scores read as split genotypes: 0 reads as a missing allele, so every
// locus has the one allele 1.
void GenotypeCoder::refuse_band_scores(const std::vector<CodedLocus>& loci) const {
  if (joined_ || sources_.empty()) return;
  for (const CodedLocus& locus : loci) {
    if (locus.labels.size() != 1 || locus.labels[0] != "1") return;
  }
  const std::size_t row = std::min(first_value_row_, n_rows_ - 1);
  refuse_cell(row, sources_[0].first_column,
              "every allele of every locus is 1, and 0 reads as a missing allele: these look "
              "like band scores (0/1), not genotypes; is {--kind} right?");
}

std::size_t GenotypeCoder::n_loci() const { return sources_.size(); }

bool GenotypeCoder::wide() const {
  return std::any_of(blocks_.begin(), blocks_.end(), [](const auto& b) { return b->wide(); });
}

template <class T>
void GenotypeCoder::take_numbers(T* out) {
  for (auto& block : blocks_) {
    if (block->wide()) {
      std::copy(block->words.begin(), block->words.end(), out);
      out += block->words.size();
    } else {
      std::copy(block->bytes.begin(), block->bytes.end(), out);
      out += block->bytes.size();
    }
    block->bytes = std::vector<std::uint8_t>();
    block->words = std::vector<std::uint32_t>();
  }
}

void GenotypeCoder::take(std::uint8_t* out) {
  if (wide()) throw std::logic_error("genotype coder: numbers too wide for bytes");
  take_numbers(out);
}

void GenotypeCoder::take(std::uint32_t* out) { take_numbers(out); }

}  // namespace zonaris::analysis::tables
