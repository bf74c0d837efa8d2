/*
 * Codes the genotype columns of a table through the library's coder. GenotypeRows rereads the
 * table's text a group of rows at a time and offers each group as a table of cells. code_genotypes
 * feeds the groups to the coder in row order, asks it for the sizes, then lets it fill the arrays
 * of the samples. When the layout is left open, any_joined_cell goes over the same groups
 * beforehand to help settle it.
 */
#include "input/genotypes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "errors.hpp"
#include "input/text_cells.hpp"
#include "numbers.hpp"

namespace zmap {

// A text that parses as infinity or NaN is not rewritten as a number but keeps its own spelling.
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

// Rows are read again in groups of about this many cells: a group's views
// stay small beside the table's text however wide the table.
constexpr std::size_t kCellsPerGroup = std::size_t{1} << 20;

// The genotype cells of a table, a group of rows at a time, as the library
// reads them; the refusals named by the file's line and column.
class GenotypeRows {
 public:
  // Keeps references to the table and the columns, so both must outlive it, and needs at least one
  // column, as it divides by their number. With 1000 columns a group is 1048576 / 1000 = 1048
  // rows; a table with more columns than kCellsPerGroup still gets one row a group.
  GenotypeRows(const CsvTable& table, const std::vector<std::size_t>& columns, unsigned threads)
      : table_(table), columns_(columns), threads_(threads), rows_(every_row(table)),
        group_(std::max<std::size_t>(1, kCellsPerGroup / columns.size())) {
    for (const std::size_t c : columns_) names_.push_back(table.header[c].c_str());
  }

  // Rounds up: 2500 rows in groups of 1048 make 3 groups, the last of 404 rows.
  std::size_t groups() const { return (table_.rows.size() + group_ - 1) / group_; }
  const char* const* names() const { return names_.data(); }

  // The cells of group g, valid until the next call.
  const zna_text_table* read(std::size_t g) {
    const std::size_t first = g * group_;
    const std::size_t count = std::min(group_, table_.rows.size() - first);
    cells_.resize(count * columns_.size());
    reread_rows(table_, first, count, threads_, copies_,
                [&](std::size_t r, const std::vector<std::string_view>& fields) {
                  for (std::size_t j = 0; j < columns_.size(); ++j) {
                    const std::string_view field = fields[columns_[j]];
                    // Cells lie column by column, with count rather than group_ as the stride so
                    // that a short last group is packed: in a group of 404 rows starting at row
                    // 2096, row 2100 of column 1 goes to 4 + 404 = 408. Each row writes cells of
                    // its own, so the order in which rows arrive does not matter.
                    cells_[r - first + count * j] = {field.data(), field.size()};
                  }
                });
    zna_text_table_defaults(&cells_table_);
    cells_table_.n_rows = static_cast<int>(count);
    cells_table_.n_columns = static_cast<int>(columns_.size());
    cells_table_.cells = cells_.data();
    cells_table_.names = names_.data();
    return &cells_table_;
  }

  void check(int status, const zna_error& error) const {
    check_cells(status, error, table_, rows_, columns_);
  }

 private:
  const CsvTable& table_;
  const std::vector<std::size_t>& columns_;
  const unsigned threads_;
  const std::vector<const CsvRow*> rows_;
  const std::size_t group_;
  std::vector<const char*> names_;
  std::vector<zna_text> cells_;
  CsvRereadText copies_;
  zna_text_table cells_table_;
};

// Whether a genotype cell holds a/b, as the automatic layout asks: no cell
// can when the rows' text holds no '/', and the first group with one ends
// the search.
bool any_joined_cell(const CsvTable& table, GenotypeRows& rows) {
  // The search starts at the first row, so a '/' in the header does not count, and the table must
  // have a row. A '/' in a column that holds no genotypes only costs the closer look below.
  if (table.text->file.find('/', table.rows.front().begin) == std::string::npos) return false;
  for (std::size_t g = 0; g < rows.groups(); ++g) {
    int joined = 0;
    zna_error error;
    rows.check(zna_genotype_cells_joined(rows.read(g), &joined, &error), error);
    if (joined) return true;
  }
  return false;
}

struct CoderFree {
  void operator()(zna_genotype_coder* coder) const { zna_genotype_coder_free(coder); }
};

}  // namespace

// s.n_ind must be set beforehand, and s.loci and s.variable_names must be empty, since they are
// appended to. The coder tells its sizes in the finish step; only then can the arrays that the
// take step fills be allocated.
void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s, bool partial_as_missing, unsigned threads) {
  GenotypeRows rows(table, columns, threads);
  zna_table_options options;
  zna_table_options_defaults(&options);
  options.kind = ZNA_CODOMINANT;
  options.layout = library_layout(layout);
  options.partial_genotypes_missing = partial_as_missing;
  options.threads = static_cast<int>(threads);
  // Looking for joined cells can cost a pass over the rows, so it is done only when the layout is
  // left open.
  const bool any_joined = options.layout == ZNA_LAYOUT_AUTO && any_joined_cell(table, rows);
  zna_error error;
  zna_genotype_coder* made = nullptr;
  rows.check(zna_genotype_coder_new(rows.names(), static_cast<int>(columns.size()), s.n_ind,
                                    &options, any_joined, &made, &error),
             error);
  // Owns the coder from here on, so that an exception in a later step still frees it.
  const std::unique_ptr<zna_genotype_coder, CoderFree> coder(made);
  for (std::size_t g = 0; g < rows.groups(); ++g) {
    rows.check(zna_genotype_coder_add(coder.get(), rows.read(g), &error), error);
  }
  int n_loci = 0, coded_layout = ZNA_GENOTYPES_BYTES;
  rows.check(zna_genotype_coder_finish(coder.get(), &n_loci, &coded_layout, &error), error);
  // Widened before multiplying: 50000 individuals at 50000 loci make 5 billion copies, more than a
  // 32-bit int holds.
  const std::size_t copies =
      2 * static_cast<std::size_t>(s.n_ind) * static_cast<std::size_t>(n_loci);
  // Starts from two empty vectors, because GenotypeCodes tells its form by whether words is empty;
  // just one of them is then filled.
  s.genotypes = GenotypeCodes();
  void* codes = nullptr;
  if (coded_layout == ZNA_GENOTYPES_WORDS) {
    s.genotypes.words.resize(copies);
    codes = s.genotypes.words.data();
  } else {
    s.genotypes.bytes.resize(copies);
    codes = s.genotypes.bytes.data();
  }
  s.n_alleles.assign(static_cast<std::size_t>(n_loci), 0);
  zna_genotype_labels* labels = nullptr;
  rows.check(zna_genotype_coder_take(coder.get(), codes, s.n_alleles.data(), &labels, &error),
             error);
  s.n_col = 2 * n_loci;
  // Codes run on across loci: with 2 and 3 alleles the first codes are 1 and 3, and a third locus
  // would start at 6.
  int next_code = 1;
  for (int l = 0; l < n_loci; ++l) {
    Locus locus;
    // Index -1 asks for the locus's name, 0 on for its alleles. Both are copied into strings, so
    // the labels can be freed after the loop.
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
