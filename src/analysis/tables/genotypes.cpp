/*
 * Turns a text genotype table into numeric allele codes. The layout is settled first, joined or
 * split, and the list of loci with their source columns follows from it; one overload of
 * locus_sources works from the names alone, the other also scans the cells. code_genotypes hands
 * the whole table to a GenotypeCoder, in the order add, finish, take, then shifts each locus's
 * numbers so that the codes run on from one locus to the next. Refusals leave as exceptions.
 */
#include "analysis/tables/genotypes.hpp"

#include <cstdint>

#include "analysis/tables/genotype_coder.hpp"
#include "analysis/tables/genotype_names.hpp"
#include "analysis/tables/numbers.hpp"

namespace zonaris::analysis::tables {

bool is_missing_allele(std::string_view label) {
  if (label.empty() || label == "NA" || label == "?") return true;
  // Compared by value, so 0, 00 and -9.0 are all missing. A label such as 1e-400 is not: it reads
  // as underflow, not as a number equal to 0.
  const Number n = read_number(label);
  return n.reading == Reading::number && (n.value == 0.0 || n.value == -9.0);
}

namespace {

bool any_cell(const TextTable& table, std::size_t c, bool (*test)(std::string_view)) {
  for (std::size_t r = 0; r < table.n_rows; ++r) {
    if (test(table.cell(r, c))) return true;
  }
  return false;
}

std::vector<std::string> column_names(const TextTable& table) {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < table.n_columns; ++c) names.push_back(table.name(c));
  return names;
}

}  // namespace

bool reads_joined(const std::vector<std::string>& names, int layout, bool any_joined) {
  if (layout != ZNA_LAYOUT_AUTO) return layout == ZNA_LAYOUT_JOINED;
  if (any_joined) return true;
  // No cell holds a/b: two columns per locus, if their names say so (an odd
  // count is refused with its own message).
  if (names.size() % 2 != 0) return false;
  for (std::size_t p = 0; p + 1 < names.size(); p += 2) {
    const std::string& a = names[p];
    const std::string& b = names[p + 1];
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

std::vector<LocusSource> locus_sources(const std::vector<std::string>& names, bool joined) {
  std::vector<LocusSource> sources;
  if (joined) {
    for (std::size_t c = 0; c < names.size(); ++c) sources.push_back({names[c], c, c});
    return sources;
  }
  if (names.size() % 2 != 0) {
    // The count is odd here, hence at least 1, and the subtraction cannot wrap.
    refuse_column(names.size() - 1,
                  std::to_string(names.size()) +
                      " genotype columns, an odd number; give two columns per locus, or one "
                      "column per locus holding a/b");
  }
  for (std::size_t p = 0; p < names.size(); p += 2) {
    const std::string name = pair_name(names[p], names[p + 1]);
    // Different pairs can shorten to one name: L1a with L1b and L1.1 with L1.2 both give L1.
    for (const LocusSource& earlier : sources) {
      if (earlier.name != name) continue;
      refuse_column(p, "the columns '" + names[p] + "' and '" + names[p + 1] + "' make a locus '" +
                           name + "', as do '" + names[earlier.first_column] + "' and '" +
                           names[earlier.second_column] +
                           "'; two loci cannot share a name. Are these two columns per locus "
                           "(is {--kind} right)?");
    }
    sources.push_back({name, p, p + 1});
  }
  return sources;
}

void refuse_unpaired_column(std::size_t column, const std::string& name) {
  refuse_column(column, "column '" + name +
                            "' holds no genotype written a/b; if it is not a locus, leave it out "
                            "with {--ignore " +
                            name + "}");
}

std::vector<LocusSource> locus_sources(const TextTable& table, int layout) {
  const std::vector<std::string> names = column_names(table);
  const bool joined = reads_joined(names, layout, any_joined_cell(table));
  if (joined) {
    for (std::size_t c = 0; c < table.n_columns; ++c) {
      // A label column left in the data (an id) reads as one-allele genotypes.
      const bool any_value =
          any_cell(table, c, [](std::string_view s) { return !is_missing_allele(s); });
      // A column whose cells are all missing passes here; only one that shows an allele but no
      // slash is refused.
      if (!any_cell(table, c, has_slash) && any_value) refuse_unpaired_column(c, names[c]);
    }
  }
  return locus_sources(names, joined);
}

// The caller sizes both buffers: 2 * n_rows doubles per locus in codes and one int per locus in
// n_alleles. Neither is written before finish has returned, so a refusal raised up to then leaves
// them as they were.
std::vector<CodedLocus> code_genotypes(const TextTable& table, int layout, bool partial_as_missing,
                                       unsigned threads, double* codes, int* n_alleles) {
  GenotypeCoder coder(column_names(table), table.n_rows, layout, any_joined_cell(table),
                      partial_as_missing, threads);
  coder.add(table);
  std::vector<CodedLocus> loci = coder.finish();
  const std::size_t n = table.n_rows;
  const std::size_t copies = 2 * n * loci.size();
  std::vector<std::uint32_t> numbers(copies);
  coder.take(numbers.data());
  std::vector<double> shifts(loci.size());
  int next_code = 1;
  // The shift of a locus is the number of alleles in the loci before it. With 3 alleles in the
  // first locus and 2 in the second, the shifts are 0 and 3, and number 2 of the second locus
  // becomes code 5.
  for (std::size_t l = 0; l < loci.size(); ++l) {
    const int count = static_cast<int>(loci[l].labels.size());
    shifts[l] = static_cast<double>(next_code - 1);
    next_code += count;
    n_alleles[l] = count;
  }
  for (std::size_t e = 0; e < copies; ++e) {
    // Each locus fills 2 * n consecutive entries, so the division gives its index; with no rows
    // the loop does not run and nothing is divided by 0. A missing allele must skip the shift, or
    // it would take the code of an allele in an earlier locus.
    codes[e] = numbers[e] == 0 ? 0.0 : static_cast<double>(numbers[e]) + shifts[e / (2 * n)];
  }
  return loci;
}

}  // namespace zonaris::analysis::tables
