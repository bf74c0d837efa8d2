#include "input/genotypes.hpp"

#include <algorithm>
#include <map>

#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

bool is_missing_allele(const std::string& label) {
  if (label.empty() || label == "NA") return true;
  const auto v = parse_number(label);
  return v && (*v == 0.0 || *v == -9.0);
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

bool joined_layout(const CsvTable& table, const std::vector<std::size_t>& columns,
                   GenotypeLayout layout) {
  if (layout != GenotypeLayout::automatic) return layout == GenotypeLayout::joined;
  for (const CsvRow& row : table.rows) {
    for (const std::size_t c : columns) {
      if (row.fields[c].find('/') != std::string::npos) return true;
    }
  }
  return false;
}

std::vector<LocusSource> locus_sources(const CsvTable& table,
                                       const std::vector<std::size_t>& columns, bool joined) {
  std::vector<LocusSource> sources;
  if (joined) {
    for (const std::size_t c : columns) sources.push_back({table.header[c], c, c});
    return sources;
  }
  if (columns.size() % 2 != 0) {
    input_error(table.path + ": " + std::to_string(columns.size()) +
                " genotype columns, an odd number; give two columns per locus, or one column "
                "per locus holding a/b");
  }
  for (std::size_t p = 0; p < columns.size(); p += 2) {
    sources.push_back({pair_name(table.header[columns[p]], table.header[columns[p + 1]]),
                       columns[p], columns[p + 1]});
  }
  return sources;
}

AlleleCell read_cell(const CsvTable& table, const CsvRow& row, const LocusSource& src) {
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
    if (is_missing_allele(text)) return {"", ""};
    input_error(table.where(row, src.first_column) + ": genotype '" + text +
                "' is not written as two alleles a/b");
  }
  if (text.find('/', slash + 1) != std::string::npos) {
    input_error(table.where(row, src.first_column) + ": genotype '" + text +
                "' has more than two alleles");
  }
  return {trim(text.substr(0, slash)), trim(text.substr(slash + 1))};
}

// Numeric order when every label is a number (so 98 comes before 102),
// text order otherwise; ties between equal numbers are broken by the text.
std::vector<std::string> ordered_labels(std::vector<std::string> labels) {
  const bool numeric = std::all_of(labels.begin(), labels.end(), [](const std::string& l) {
    return parse_number(l).has_value();
  });
  if (numeric) {
    std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
      const double va = *parse_number(a);
      const double vb = *parse_number(b);
      return va != vb ? va < vb : a < b;
    });
  } else {
    std::sort(labels.begin(), labels.end());
  }
  return labels;
}

}  // namespace

void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s) {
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
    for (std::size_t k = 0; k < n; ++k) {
      cells.push_back(read_cell(table, table.rows[k], sources[l]));
      for (std::string* a : {&cells.back().first, &cells.back().second}) {
        if (is_missing_allele(*a)) {
          a->clear();
        } else {
          index.emplace(*a, 0);
        }
      }
    }
    if (index.empty()) {
      input_error(table.path + ": locus '" + sources[l].name +
                  "' has no observed allele; leave its columns out with --columns or --ignore");
    }
    Locus locus;
    locus.name = sources[l].name;
    locus.first_code = next_code;
    std::vector<std::string> labels;
    for (const auto& entry : index) labels.push_back(entry.first);
    locus.labels = ordered_labels(std::move(labels));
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
