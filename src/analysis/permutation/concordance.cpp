// The fit runs each tile of cells once through the free permutation's own
// evaluator with every individual in place, for the magnitude of each
// variable; a replicate then reads each variable's gradient at the cell its
// block's displacement names, with no remapping.
#include "analysis/permutation/concordance.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <unordered_map>

#include "analysis/permutation/engine.hpp"
#include "analysis/permutation/evaluator.hpp"
#include "analysis/permutation/terms.hpp"
#include "analysis/permutation/torus.hpp"
#include "analysis/refusal.hpp"
#include "analysis/surfaces/noise.hpp"
#include "blocks/blocks.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::permutation {

// Numbers the blocks from 0 along the loci, rising by at most one per step; the ConcordanceMaps
// constructor finds the end of a block by that change. Without labels each locus is its own block.
// Labels 5, 5, 7, 7 give 0, 0, 1, 1; labels 5, 5, 7, 5 are refused at locus 3, because the run of
// 5 that began at locus 0 has ended.
std::vector<int> blocks_of_loci(const Description& d, const int* labels) {
  const int loci = d.selection.single ? 1 : d.variables();
  std::vector<int> block(static_cast<std::size_t>(loci));
  if (labels == nullptr) {
    std::iota(block.begin(), block.end(), 0);
  } else {
    // The first locus of each label whose run has ended.
    std::unordered_map<int, int> ended;
    int run_start = 0;
    for (int l = 1; l < loci; ++l) {
      const auto at = static_cast<std::size_t>(l);
      const bool same = labels[l] == labels[l - 1];
      block[at] = block[at - 1] + (same ? 0 : 1);
      if (same) continue;
      ended.emplace(labels[l - 1], run_start);
      run_start = l;
      const auto earlier = ended.find(labels[l]);
      if (earlier != ended.end()) {
        throw Refusal(ZNA_ERR_ARGUMENT, "locus_blocks",
                      "locus_blocks: locus " + std::to_string(l) + " has the label of locus " +
                          std::to_string(earlier->second) +
                          " with other loci between them (0-based): a block must be a run of "
                          "consecutive loci",
                      l);
      }
    }
  }
  // The last number is the highest, so below 1 means a single block. The size test comes first
  // because back() on an empty vector is undefined; a single selection counts as one locus and is
  // refused too.
  if (loci < 2 || block.back() < 1) {
    throw Refusal(ZNA_ERR_ARGUMENT, "null_model",
                  "null_model: the concordance null needs at least two loci, traits or blocks");
  }
  return block;
}

namespace {

// What every tile of the fit reads.
struct Fit {
  // Members are initialised in the order declared, so d has to stay ahead of terms and noise,
  // which are built from it.
  const Description& d;
  const OperatorSource& operators;
  const std::vector<Cell>& family;
  const blocks::Kernels& kernels = blocks::kernels();
  const Terms terms{d, kChunkBytes};
  const surfaces::NoiseScale noise{d};
};

}  // namespace

// Each cell holds a gradient and a noise per variable and a scale per locus: three variables in
// two loci make 8 doubles, 64 bytes a cell. A product too large for size_t comes back as the
// largest size_t, not as a small wrapped number.
std::size_t ConcordanceMaps::bytes(std::size_t variables, std::size_t loci,
                                   std::size_t cells) noexcept {
  const std::size_t per_cell = 2 * variables + loci;
  return cells > 0 && per_cell > std::numeric_limits<std::size_t>::max() / sizeof(double) / cells
             ? std::numeric_limits<std::size_t>::max()
             : sizeof(double) * per_cell * cells;
}

ConcordanceMaps::ConcordanceMaps(const Description& d, const OperatorSource& operators,
                                 const std::vector<Cell>& family,
                                 const std::vector<int>& block_of_locus,
                                 const run::Settings& threads)
    : cells_(family.size()) {
  const Fit fit{d, operators, family};
  const std::size_t variables = fit.noise.variables();
  // terms and noise are read under the same variable index, so their counts have to agree before
  // any array is sized by them.
  if (fit.terms.first_variable(fit.terms.chunks()) != variables) {
    throw Refusal(ZNA_ERR_INTERNAL, "", "the concordance fit counts the variables differently");
  }
  const std::size_t loci = block_of_locus.size();
  // Both lists are running bounds with a leading 0: entry l and the next enclose locus l's
  // variables, and likewise a block's loci. Loci with 2, 3 and 1 variables in blocks 0, 0, 1 give
  // 0, 2, 5, 6 and 0, 2, 3.
  locus_variables_.assign(1, 0);
  block_loci_.assign(1, 0);
  for (std::size_t l = 0; l < loci; ++l) {
    locus_variables_.push_back(locus_variables_.back() + d.magnitudes_of(static_cast<int>(l)));
    if (l + 1 == loci || block_of_locus[l + 1] != block_of_locus[l]) block_loci_.push_back(l + 1);
  }
  if (locus_variables_.back() != variables) {
    throw Refusal(ZNA_ERR_INTERNAL, "",
                  "the concordance fit counts the loci's variables differently");
  }
  // Sized in full before the tiles run, since each tile writes its own cells' entries in place,
  // without a lock.
  gradient_.assign(variables * cells_, 0.0);
  noise_.assign(variables * cells_, 0.0);
  scale_.assign(loci * cells_, 0.0);

  const auto n_ind = static_cast<std::size_t>(d.n_ind);
  run::Settings settings = threads;
  settings.progress = nullptr;
  // Whole blocks of the kernels' cells, so that no block is cut at a tile's end.
  settings.align = 8;
  run::run_tiles(static_cast<std::int64_t>(cells_), settings,
                 [&](std::int64_t first, std::int64_t last) {
                   const auto from = static_cast<std::size_t>(first);
                   const auto count = static_cast<std::size_t>(last - first);
                   TileOperators tile;
                   if (tile.build(operators, family.data() + from, count, fit.kernels) != 0)
                     throw std::bad_alloc();
                   Evaluator evaluator(fit.terms, fit.kernels);
                   std::vector<int> identity(n_ind);
                   std::iota(identity.begin(), identity.end(), 0);
                   std::vector<double> magnitudes(variables * count);
                   evaluator.magnitudes(tile, identity.data(), magnitudes.data());
                   std::vector<double> slopes(2 * n_ind);
                   std::vector<double> norms(fit.noise.sets());
                   for (std::size_t e = 0; e < count; ++e) {
                     const std::size_t at = from + e;
                     tile.cell(e, n_ind, slopes.data());
                     fit.noise.norms(slopes.data(), norms.data());
                     for (std::size_t l = 0; l < loci; ++l) {
                       double scale = 0.0;
                       for (std::size_t v = locus_variables_[l]; v < locus_variables_[l + 1]; ++v) {
                         const double s = fit.noise.term(v, norms.data());
                         const double m = magnitudes[v * count + e];
                         const double noise = s * s;
                         // Kept even when negative, because value adds the noise of another cell
                         // before it takes the root. A magnitude of 5 with a term of 3 stores 16
                         // here and 9 as noise.
                         gradient_[v * cells_ + at] = m * m - noise;
                         noise_[v * cells_ + at] = noise;
                         scale += s;
                       }
                       scale_[l * cells_ + at] = scale;
                     }
                   }
                 });
}

// Sums over block b's loci the magnitude made of the gradient at cell `from` and the noise at cell
// `to`, over the scale at `to`. A gradient of 16 with a noise of 20 gives a root of 6. Where both
// cells are the same, the fitted magnitude returns, up to rounding.
double ConcordanceMaps::value(std::size_t b, std::size_t from, std::size_t to) const noexcept {
  double value = 0.0;
  for (std::size_t l = block_loci_[b]; l < block_loci_[b + 1]; ++l) {
    // A locus monomorphic among the observed has no scale.
    const double scale = scale_[l * cells_ + to];
    if (!(scale > 0.0)) continue;
    double magnitude = 0.0;
    for (std::size_t v = locus_variables_[l]; v < locus_variables_[l + 1]; ++v) {
      const double squared = gradient_[v * cells_ + from] + noise_[v * cells_ + to];
      // A negative gradient can outweigh the noise at `to`, and then the variable adds nothing: -3
      // + 1 counts as 0.
      magnitude += squared > 0.0 ? std::sqrt(squared) : 0.0;
    }
    value += magnitude / scale;
  }
  return value;
}

// Fills one tile's statistics from the stored maps. start sets the range of family cells that
// observed and replicate then write, so it comes first, and the ConcordanceNull referred to must
// outlive the worker.
class ConcordanceNull::Worker final : public TileReplicates {
 public:
  explicit Worker(const ConcordanceNull& of) : of_(of) {}

  void start(std::size_t first, std::size_t count) override {
    first_ = first;
    count_ = count;
  }
  void observed(double* statistic) override {
    std::fill(statistic, statistic + count_, 0.0);
    for (std::size_t b = 0; b < of_.maps_.blocks(); ++b) {
      for (std::size_t e = 0; e < count_; ++e)
        statistic[e] += of_.maps_.value(b, first_ + e, first_ + e);
    }
  }
  // Blocks outermost, each cell's sum still in ascending block order.
  void replicate(std::uint64_t k, double* statistic) override {
    std::fill(statistic, statistic + count_, 0.0);
    const auto n_x = static_cast<std::uint32_t>(of_.n_x_);
    const auto n_y = static_cast<std::uint32_t>(of_.n_y_);
    const auto family = static_cast<std::uint32_t>(of_.family_.size());
    for (std::size_t b = 0; b < of_.maps_.blocks(); ++b) {
      // Built from the seed, replicate and block but not the tile, so a block's loci move
      // together, and by the same shift however the family is cut into tiles.
      const Displacement moved(of_.seed_, k, b, n_x, n_y);
      for (std::size_t e = 0; e < count_; ++e) {
        const Cell& cell = of_.family_[first_ + e];
        const auto i = static_cast<std::uint32_t>(cell.i);
        const auto j = static_cast<std::uint32_t>(cell.j);
        const std::int32_t tested = of_.tested_[moved.source(i, j)];
        // Maps exist for family cells alone, so a source outside the family, marked -1, takes the
        // index that fallback gives instead.
        const std::size_t from =
            tested >= 0 ? static_cast<std::uint32_t>(tested) : moved.fallback(i, j, family);
        statistic[e] += of_.maps_.value(b, from, first_ + e);
      }
    }
  }

 private:
  const ConcordanceNull& of_;
  std::size_t first_ = 0, count_ = 0;
};

ConcordanceNull::ConcordanceNull(const ConcordanceMaps& maps, const std::vector<Cell>& family,
                                 int n_x, int n_y, std::uint64_t seed)
    : maps_(maps), family_(family), n_x_(n_x), n_y_(n_y), seed_(seed),
      tested_(static_cast<std::size_t>(n_x) * static_cast<std::size_t>(n_y), -1) {
  // Inverts family: from grid cell i + n_x*j to its place in the list. With n_x = 10, cell (3, 2)
  // at place 4 sets entry 23 to 4.
  for (std::size_t e = 0; e < family.size(); ++e) {
    tested_[static_cast<std::size_t>(family[e].i) +
            static_cast<std::size_t>(n_x) * static_cast<std::size_t>(family[e].j)] =
        static_cast<std::int32_t>(e);
  }
}

std::unique_ptr<TileReplicates> ConcordanceNull::worker() const {
  return std::make_unique<Worker>(*this);
}

}  // namespace zonaris::analysis::permutation
