#include "input/genotypes.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

bool is_missing_allele(const std::string& label) {
  if (label.empty() || label == "NA" || label == "?") return true;
  const auto v = parse_number(label);
  return v && (*v == 0.0 || *v == -9.0);
}

std::optional<double> numeric_allele(const std::string& label) {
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

AlleleCell read_cell(const CsvTable& table, const CsvRow& row, const LocusSource& src,
                     bool partial_as_missing) {
  if (src.first_column != src.second_column) {
    for (const std::size_t c : {src.first_column, src.second_column}) {
      if (row.fields[c].find('/') != std::string::npos) {
        input_error(table.where(row, c) + ": '" + row.fields[c] +
                    "' holds two alleles, but the genotypes are read as one allele per column");
      }
    }
    return {row.fields[src.first_column], row.fields[src.second_column]};
  }
  const std::string& text = row.fields[src.first_column];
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

  void see(const std::string& label, const CsvRow& row, std::size_t column) {
    const bool numeric = numeric_allele(label).has_value();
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

}  // namespace

void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s, bool partial_as_missing) {
  const bool joined = joined_layout(table, columns, layout);
  const std::vector<LocusSource> sources = locus_sources(table, columns, joined);
  const auto n = static_cast<std::size_t>(s.n_ind);
  s.data.assign(n * 2 * sources.size(), 0.0);
  s.n_col = static_cast<int>(2 * sources.size());
  int next_code = 1;
  for (std::size_t l = 0; l < sources.size(); ++l) {
    std::vector<AlleleCell> cells;
    cells.reserve(n);
    std::map<std::string, int> index;
    LabelKinds kinds;
    for (std::size_t k = 0; k < n; ++k) {
      const CsvRow& row = table.rows[k];
      cells.push_back(read_cell(table, row, sources[l], partial_as_missing));
      for (const int side : {0, 1}) {
        std::string& a = side == 0 ? cells.back().first : cells.back().second;
        if (is_missing_allele(a)) {
          a.clear();
          continue;
        }
        kinds.see(a, row, side == 0 ? sources[l].first_column : sources[l].second_column);
        a = allele_key(a);
        index.emplace(a, 0);
      }
    }
    kinds.refuse_mixed(table, sources[l].name);
    if (index.empty()) {
      input_error(table.path + ": locus '" + sources[l].name +
                  "' has no observed allele; leave its columns out with --columns or --ignore");
    }
    Locus locus;
    locus.name = sources[l].name;
    locus.first_code = next_code;
    std::vector<std::string> labels;
    for (const auto& entry : index) labels.push_back(entry.first);
    locus.labels = ordered_labels(std::move(labels), kinds.numeric_row != nullptr);
    for (std::size_t a = 0; a < locus.labels.size(); ++a) {
      index[locus.labels[a]] = next_code + static_cast<int>(a);
    }
    for (std::size_t k = 0; k < n; ++k) {
      const AlleleCell& cell = cells[k];
      if (!cell.first.empty()) s.data[k + n * 2 * l] = index[cell.first];
      if (!cell.second.empty()) s.data[k + n * (2 * l + 1)] = index[cell.second];
    }
    const int count = static_cast<int>(locus.labels.size());
    if (next_code > 2147483647 - count) input_error(table.path + ": too many alleles");
    next_code += count;
    s.n_alleles.push_back(count);
    s.variable_names.push_back(locus.name);
    s.loci.push_back(std::move(locus));
  }
}

}  // namespace zmap
