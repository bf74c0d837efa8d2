// A codominant genotype table coded a few rows at a time, straight into a
// byte (or word) per allele copy: a host streaming a large file never holds
// the whole table's cells, nor doubles.
#ifndef ZONARIS_SRC_ANALYSIS_TABLES_GENOTYPE_CODER_HPP
#define ZONARIS_SRC_ANALYSIS_TABLES_GENOTYPE_CODER_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/tables/genotypes.hpp"

namespace zonaris::analysis::tables {

// True when a cell of `rows` holds a/b: under ZNA_LAYOUT_AUTO the table is
// then read joined.
bool any_joined_cell(const TextTable& rows);

class GenotypeCoder {
 public:
  // A table of n_rows rows and these columns under `layout` (a zna_layout);
  // `any_joined` says whether any of its cells holds a/b (any_joined_cell
  // over every row), which only ZNA_LAYOUT_AUTO reads. The refusals that
  // the names alone decide come here.
  GenotypeCoder(std::vector<std::string> names, std::size_t n_rows, int layout, bool any_joined,
                bool partial_as_missing, unsigned threads);
  ~GenotypeCoder();
  GenotypeCoder(const GenotypeCoder&) = delete;
  GenotypeCoder& operator=(const GenotypeCoder&) = delete;

  // The next rows, every column. A refused cell is kept, not thrown, so that
  // finish() reports the first locus's first refusal whatever the rows'
  // grouping and the thread count.
  void add(const TextTable& rows);

  // After the last row: the refusals in the order the whole table would
  // give them, then each locus's alleles numbered in their order (see
  // code_genotypes in genotypes.hpp); the loci with their labels.
  std::vector<CodedLocus> finish();

  std::size_t columns() const { return names_.size(); }
  std::size_t rows_left() const { return n_rows_ - rows_seen_; }
  std::size_t n_loci() const;
  // Whether a locus has 255 alleles or more, so that the numbers need words.
  bool wide() const;
  // Hands over the allele numbers, per locus the n_rows first copies then
  // the second ones (0 missing), into `out` (n_rows*2*n_loci, of the width
  // wide() says), freeing them here as they go.
  void take(std::uint8_t* out);
  void take(std::uint32_t* out);

 private:
  struct Block;
  void check_columns() const;
  void refuse_band_scores(const std::vector<CodedLocus>& loci) const;
  template <class T>
  void take_numbers(T* out);

  std::vector<std::string> names_;
  std::size_t n_rows_;
  std::size_t rows_seen_ = 0;
  bool partial_as_missing_;
  unsigned threads_;
  std::vector<LocusSource> sources_;
  bool joined_ = false;
  // Joined: whether each column has shown an a/b cell, or else any allele
  // (a column of ids read as loci); split: the first row whose first cell is
  // not missing, which a refusal of band scores points at.
  std::vector<char> pair_seen_, value_seen_;
  std::size_t first_value_row_ = static_cast<std::size_t>(-1);
  std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace zonaris::analysis::tables

#endif
