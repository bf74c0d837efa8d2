#include "input/genotypes.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "errors.hpp"
#include "input/text_cells.hpp"
#include "numbers.hpp"

namespace zmap {

std::string allele_key(const std::string& label) {
  double v = 0.0;
  const bool number = zna_parse_number(label.data(), label.size(), &v, nullptr) == ZNA_OK;
  return number && std::isfinite(v) ? format_number(v) : label;
}

namespace {

int library_layout(GenotypeLayout layout) {
  switch (layout) {
    case GenotypeLayout::split: return ZNA_LAYOUT_SPLIT;
    case GenotypeLayout::joined: return ZNA_LAYOUT_JOINED;
    default: return ZNA_LAYOUT_AUTO;
  }
}

}  // namespace

namespace {

// The library's double codes of the table's genotypes, with the loci's
// allele counts and labels: the text cells last only as long as this call,
// so that they and the codes made from the doubles are never held at once.
Observations coded_table(const CsvTable& table, const std::vector<std::size_t>& columns,
                         GenotypeLayout layout, bool partial_as_missing, unsigned threads,
                         std::vector<int>& n_alleles, zna_genotype_labels*& labels) {
  const TextCells cells(table, columns);
  zna_table_options options;
  zna_table_options_defaults(&options);
  options.kind = ZNA_CODOMINANT;
  options.layout = library_layout(layout);
  options.partial_genotypes_missing = partial_as_missing;
  options.threads = static_cast<int>(threads);
  zna_error error;
  int n_loci = 0;
  cells.check(zna_genotype_layout(cells.table(), &options, &n_loci, nullptr, &error), error);
  Observations codes;
  // The library writes every code.
  codes.resize(table.rows.size() * 2 * static_cast<std::size_t>(n_loci));
  n_alleles.assign(static_cast<std::size_t>(n_loci), 0);
  cells.check(
      zna_code_genotypes(cells.table(), &options, codes.data(), n_alleles.data(), &labels, &error),
      error);
  return codes;
}

}  // namespace

void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s, bool partial_as_missing, unsigned threads) {
  zna_genotype_labels* labels = nullptr;
  const Observations codes =
      coded_table(table, columns, layout, partial_as_missing, threads, s.n_alleles, labels);
  const auto n = static_cast<std::size_t>(s.n_ind);
  const int n_loci = static_cast<int>(s.n_alleles.size());
  s.n_col = 2 * n_loci;
  // Each locus's codes as its allele numbers.
  s.genotypes = GenotypeCodes();
  s.genotypes.bytes.reserve(2 * n * static_cast<std::size_t>(n_loci));
  std::vector<std::uint32_t> numbers(2 * n);
  int next_code = 1;
  for (int l = 0; l < n_loci; ++l) {
    const double* locus_codes = codes.data() + 2 * n * static_cast<std::size_t>(l);
    for (std::size_t e = 0; e < 2 * n; ++e) {
      numbers[e] =
          locus_codes[e] == 0.0 ? 0u : static_cast<std::uint32_t>(locus_codes[e] - next_code + 1);
    }
    s.genotypes.append_locus(numbers.data(), numbers.size(),
                             s.n_alleles[static_cast<std::size_t>(l)]);
    Locus locus;
    locus.name = zna_genotype_label(labels, l, -1);
    locus.first_code = next_code;
    for (int a = 0; a < s.n_alleles[static_cast<std::size_t>(l)]; ++a) {
      locus.labels.emplace_back(zna_genotype_label(labels, l, a));
    }
    next_code += s.n_alleles[static_cast<std::size_t>(l)];
    s.variable_names.push_back(locus.name);
    s.loci.push_back(std::move(locus));
  }
  zna_genotype_labels_free(labels);
}

}  // namespace zmap
