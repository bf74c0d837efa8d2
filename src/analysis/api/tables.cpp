// Shims of the table rules.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/tables/genotype_coder.hpp"
#include "analysis/tables/genotypes.hpp"
#include "analysis/tables/numbers.hpp"
#include "analysis/tables/tables.hpp"

namespace tables = zonaris::analysis::tables;
using zonaris::analysis::Refusal;
using zonaris::analysis::api::firewall;
using zonaris::analysis::api::init_options;
using zonaris::analysis::api::read_options;
using zonaris::analysis::api::require;

// What zna_code_genotypes hands back: the loci's names and labels.
struct zna_genotype_labels {
  std::vector<tables::CodedLocus> loci;
};

// A table being coded, and once finished its loci.
struct zna_genotype_coder {
  std::unique_ptr<tables::GenotypeCoder> coder;
  bool finished = false;
  bool taken = false;
  std::vector<tables::CodedLocus> loci;
};

namespace {

tables::TextTable text_table(const zna_text_table* given) {
  require(given != nullptr, "table", "table is NULL");
  const zna_text_table t = read_options(given, "table");
  require(t.n_rows >= 1, "table", "n_rows must be at least 1");
  require(t.n_columns >= 1, "table", "n_columns must be at least 1");
  require(t.cells != nullptr, "table", "cells is NULL");
  tables::TextTable table;
  table.n_rows = static_cast<std::size_t>(t.n_rows);
  table.n_columns = static_cast<std::size_t>(t.n_columns);
  table.cells = t.cells;
  table.names = t.names;
  return table;
}

unsigned threads_of(const zna_table_options& options) {
  require(options.threads >= 0, "threads", "must not be negative");
  return static_cast<unsigned>(options.threads);
}

int layout_of(const zna_table_options& options) {
  require(options.layout >= ZNA_LAYOUT_AUTO && options.layout <= ZNA_LAYOUT_JOINED, "layout",
          "must be a zna_layout");
  return options.layout;
}

// The loci of a genotype table under the options' layout.
std::vector<tables::LocusSource> loci_of(const tables::TextTable& table,
                                         const zna_table_options& options) {
  return tables::locus_sources(table, layout_of(options));
}

std::vector<std::string> names_of(const char* const* names, int n_columns) {
  std::vector<std::string> out;
  for (int c = 0; c < n_columns; ++c) {
    out.push_back(names == nullptr || names[c] == nullptr ? std::to_string(c + 1) : names[c]);
  }
  return out;
}

}  // namespace

extern "C" {

int zna_text_table_init(zna_text_table* given, size_t size) {
  zna_text_table full{};
  return init_options(given, size, full);
}

int zna_table_options_init(zna_table_options* given, size_t size) {
  zna_table_options full{};
  full.kind = ZNA_QUANTITATIVE;
  full.layout = ZNA_LAYOUT_AUTO;
  full.missing = std::numeric_limits<double>::quiet_NaN();
  full.threads = 1;
  return init_options(given, size, full);
}

int zna_parse_number(const char* text, size_t length, double* value, zna_error* error) {
  return firewall(error, [&] {
    require(text != nullptr || length == 0, "text", "text is NULL");
    require(value != nullptr, "value", "value is NULL");
    const std::string_view view(text == nullptr ? "" : text, length);
    const tables::Number n = tables::read_number(view);
    if (n.reading != tables::Reading::number) {
      throw Refusal(ZNA_ERR_DATA, "text",
                    tables::quoted(view) + " " + tables::reading_problem(n.reading));
    }
    *value = n.value;
  });
}

int zna_quote_field(const char* text, size_t length, char* out, size_t size) {
  try {
    const std::string q = tables::quoted(std::string_view(text == nullptr ? "" : text, length));
    if (out != nullptr && size > 0) std::snprintf(out, size, "%s", q.c_str());
    return static_cast<int>(q.size());
  } catch (...) {
    if (out != nullptr && size > 0) out[0] = '\0';
    return ZNA_ERR_NOMEM;
  }
}

int zna_read_values(const zna_text_table* table, const zna_table_options* options, double* values,
                    int* missing_counts, zna_error* error) {
  return firewall(error, [&] {
    const tables::TextTable t = text_table(table);
    const zna_table_options o = read_options(options, "options");
    require(o.kind == ZNA_QUANTITATIVE || o.kind == ZNA_DOMINANT, "kind",
            "values are quantitative or dominant; genotypes go through zna_code_genotypes");
    require(values != nullptr, "values", "values is NULL");
    tables::ValueOptions v;
    v.dominant = o.kind == ZNA_DOMINANT;
    v.minus_one_as_missing = o.minus_one_as_missing != 0;
    v.missing = o.missing;
    v.threads = threads_of(o);
    tables::read_values(t, v, values, missing_counts);
    if (o.kind == ZNA_QUANTITATIVE && std::isnan(o.missing)) {
      tables::check_quantitative_kind(names_of(t.names, static_cast<int>(t.n_columns)), values,
                                      t.n_rows);
    } else if (o.kind == ZNA_QUANTITATIVE) {
      // The kind check reads missing values as NaN.
      std::vector<double> copy(values, values + t.n_rows * t.n_columns);
      for (double& x : copy) {
        if (x == o.missing) x = std::numeric_limits<double>::quiet_NaN();
      }
      tables::check_quantitative_kind(names_of(t.names, static_cast<int>(t.n_columns)), copy.data(),
                                      t.n_rows);
    }
  });
}

int zna_read_coordinates(const zna_text_table* table, double* coords, zna_error* error) {
  return firewall(error, [&] {
    const tables::TextTable t = text_table(table);
    require(t.n_columns == 2, "table", "coordinates are two columns, x and y");
    require(coords != nullptr, "coords", "coords is NULL");
    tables::read_coordinates(t, coords);
  });
}

int zna_check_kind(int kind, const char* const* names, int n_columns, const double* data,
                   int n_rows, zna_error* error) {
  return firewall(error, [&] {
    require(kind == ZNA_QUANTITATIVE || kind == ZNA_DOMINANT || kind == ZNA_CODOMINANT, "kind",
            "must be a zna_kind");
    require(n_columns >= 0 && n_rows >= 0, "n_columns", "counts must not be negative");
    require(data != nullptr || n_columns == 0 || n_rows == 0, "data", "data is NULL");
    if (kind != ZNA_QUANTITATIVE) return;
    tables::check_quantitative_kind(names_of(names, n_columns), data,
                                    static_cast<std::size_t>(n_rows));
  });
}

int zna_genotype_layout(const zna_text_table* table, const zna_table_options* options, int* n_loci,
                        int* joined, zna_error* error) {
  return firewall(error, [&] {
    require(n_loci != nullptr, "n_loci", "n_loci is NULL");
    const tables::TextTable t = text_table(table);
    const std::vector<tables::LocusSource> sources = loci_of(t, read_options(options, "options"));
    *n_loci = static_cast<int>(sources.size());
    if (joined != nullptr) {
      *joined = !sources.empty() && sources[0].first_column == sources[0].second_column;
    }
  });
}

int zna_code_genotypes(const zna_text_table* table, const zna_table_options* options, double* codes,
                       int* n_alleles, zna_genotype_labels** labels, zna_error* error) {
  if (labels != nullptr) *labels = nullptr;
  return firewall(error, [&] {
    require(codes != nullptr, "codes", "codes is NULL");
    require(n_alleles != nullptr, "n_alleles", "n_alleles is NULL");
    const tables::TextTable t = text_table(table);
    const zna_table_options o = read_options(options, "options");
    auto coded = std::make_unique<zna_genotype_labels>();
    coded->loci = tables::code_genotypes(t, layout_of(o), o.partial_genotypes_missing != 0,
                                         threads_of(o), codes, n_alleles);
    if (labels != nullptr) *labels = coded.release();
  });
}

const char* zna_genotype_label(const zna_genotype_labels* labels, int locus, int allele) {
  if (labels == nullptr || locus < 0 || static_cast<std::size_t>(locus) >= labels->loci.size()) {
    return nullptr;
  }
  const tables::CodedLocus& l = labels->loci[static_cast<std::size_t>(locus)];
  if (allele < 0) return l.name.c_str();
  if (static_cast<std::size_t>(allele) >= l.labels.size()) return nullptr;
  return l.labels[static_cast<std::size_t>(allele)].c_str();
}

void zna_genotype_labels_free(zna_genotype_labels* labels) { delete labels; }

int zna_genotype_cells_joined(const zna_text_table* rows, int* any_joined, zna_error* error) {
  return firewall(error, [&] {
    require(any_joined != nullptr, "any_joined", "any_joined is NULL");
    *any_joined = tables::any_joined_cell(text_table(rows));
  });
}

int zna_genotype_coder_new(const char* const* names, int n_columns, int n_rows,
                           const zna_table_options* options, int any_joined,
                           zna_genotype_coder** coder, zna_error* error) {
  if (coder != nullptr) *coder = nullptr;
  return firewall(error, [&] {
    require(coder != nullptr, "coder", "coder is NULL");
    require(n_columns >= 1, "n_columns", "must be at least 1");
    require(n_rows >= 1, "n_rows", "must be at least 1");
    const zna_table_options o = read_options(options, "options");
    require(o.kind == ZNA_CODOMINANT, "kind", "the genotype coder reads codominant genotypes");
    auto made = std::make_unique<zna_genotype_coder>();
    made->coder = std::make_unique<tables::GenotypeCoder>(
        names_of(names, n_columns), static_cast<std::size_t>(n_rows), layout_of(o), any_joined != 0,
        o.partial_genotypes_missing != 0, threads_of(o));
    *coder = made.release();
  });
}

int zna_genotype_coder_add(zna_genotype_coder* coder, const zna_text_table* rows,
                           zna_error* error) {
  return firewall(error, [&] {
    require(coder != nullptr, "coder", "coder is NULL");
    require(!coder->finished, "coder", "the coder is finished");
    const tables::TextTable t = text_table(rows);
    require(t.n_columns == coder->coder->columns(), "rows",
            "n_columns must be the coder's column count");
    require(t.n_rows <= coder->coder->rows_left(), "rows", "more rows than the coder's n_rows");
    coder->coder->add(t);
  });
}

int zna_genotype_coder_finish(zna_genotype_coder* coder, int* n_loci, int* layout,
                              zna_error* error) {
  return firewall(error, [&] {
    require(coder != nullptr, "coder", "coder is NULL");
    require(!coder->finished, "coder", "the coder is finished");
    require(coder->coder->rows_left() == 0, "coder", "fewer rows added than its n_rows");
    coder->loci = coder->coder->finish();
    coder->finished = true;
    if (n_loci != nullptr) *n_loci = static_cast<int>(coder->loci.size());
    if (layout != nullptr)
      *layout = coder->coder->wide() ? ZNA_GENOTYPES_WORDS : ZNA_GENOTYPES_BYTES;
  });
}

int zna_genotype_coder_take(zna_genotype_coder* coder, void* codes, int* n_alleles,
                            zna_genotype_labels** labels, zna_error* error) {
  if (labels != nullptr) *labels = nullptr;
  return firewall(error, [&] {
    require(coder != nullptr, "coder", "coder is NULL");
    require(coder->finished, "coder", "finish the coder first");
    require(!coder->taken, "coder", "the codes were taken already");
    require(codes != nullptr, "codes", "codes is NULL");
    require(n_alleles != nullptr, "n_alleles", "n_alleles is NULL");
    auto named = std::make_unique<zna_genotype_labels>();
    if (coder->coder->wide()) {
      coder->coder->take(static_cast<std::uint32_t*>(codes));
    } else {
      coder->coder->take(static_cast<std::uint8_t*>(codes));
    }
    coder->taken = true;
    for (std::size_t l = 0; l < coder->loci.size(); ++l) {
      n_alleles[l] = static_cast<int>(coder->loci[l].labels.size());
    }
    named->loci = std::move(coder->loci);
    if (labels != nullptr) *labels = named.release();
  });
}

void zna_genotype_coder_free(zna_genotype_coder* coder) { delete coder; }

int zna_centre_traits(double* data, int n_rows, int n_columns, int minus_one_as_missing,
                      int standardise, zna_error* error) {
  return firewall(error, [&] {
    require(n_rows >= 0 && n_columns >= 0, "n_rows", "counts must not be negative");
    require(data != nullptr || n_rows == 0 || n_columns == 0, "data", "data is NULL");
    try {
      tables::centre_traits(data, static_cast<std::size_t>(n_rows),
                            static_cast<std::size_t>(n_columns), minus_one_as_missing != 0,
                            standardise != 0);
    } catch (Refusal& refusal) {
      refusal.argument = "data";
      throw;
    }
  });
}

int zna_code_strata(const zna_text* labels, int n, int* codes, zna_error* error) {
  return firewall(error, [&] {
    require(n >= 1, "n", "give one stratum per individual");
    require(labels != nullptr, "labels", "labels is NULL");
    require(codes != nullptr, "codes", "codes is NULL");
    tables::TextTable t;
    t.n_rows = static_cast<std::size_t>(n);
    t.n_columns = 1;
    t.cells = labels;
    try {
      const std::vector<int> strata = tables::code_strata(t);
      std::copy(strata.begin(), strata.end(), codes);
    } catch (Refusal& refusal) {
      refusal.argument = "labels";
      throw;
    }
  });
}

}  // extern "C"
