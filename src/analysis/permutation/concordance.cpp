// The fit runs each tile of cells once through the free permutation's own
// evaluator with every individual in place, for the magnitude of each
// variable; a replicate is then one lookup per block and cell.
#include "analysis/permutation/concordance.hpp"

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

namespace {

// The variables of locus (or trait) l, as the evaluator and the noise scale
// count them.
std::size_t variables_of(const Description& d, int l) noexcept {
  switch (d.kind) {
    case Kind::quantitative: return 1;
    case Kind::dominant: return 2;  // band absent, band present
    case Kind::codominant: return static_cast<std::size_t>(d.n_alleles[l]);
  }
  return 0;
}

}  // namespace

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
  if (loci < 2 || block.back() < 1) {
    throw Refusal(ZNA_ERR_ARGUMENT, "null_model",
                  "null_model: the concordance null needs at least two loci, traits or blocks");
  }
  return block;
}

namespace {

// What every tile of the fit reads.
struct Fit {
  const Description& d;
  const OperatorSource& operators;
  const std::vector<Cell>& family;
  const std::vector<int>& block_of_locus;
  const blocks::Kernels& kernels = blocks::kernels();
  const Terms terms{d, kChunkBytes};
  const surfaces::NoiseScale noise{d};
};

// The tested cells first .. first + count - 1 into `values` ([B * cells + e]).
void fit_tile(const Fit& fit, std::size_t first, std::size_t count, std::size_t cells,
              double* values) {
  const auto n_ind = static_cast<std::size_t>(fit.d.n_ind);
  TileOperators tile;
  if (tile.build(fit.operators, fit.family.data() + first, count, fit.kernels) != 0)
    throw std::bad_alloc();
  Evaluator evaluator(fit.terms, fit.kernels);
  std::vector<int> identity(n_ind);
  std::iota(identity.begin(), identity.end(), 0);
  std::vector<double> magnitudes(fit.noise.variables() * count);
  evaluator.magnitudes(tile, identity.data(), magnitudes.data());
  std::vector<double> slopes(2 * n_ind);
  std::vector<double> norms(fit.noise.sets());
  for (std::size_t e = 0; e < count; ++e) {
    tile.cell(e, n_ind, slopes.data());
    fit.noise.norms(slopes.data(), norms.data());
    std::size_t v = 0;
    for (std::size_t l = 0; l < fit.block_of_locus.size(); ++l) {
      double magnitude = 0.0;
      double scale = 0.0;
      for (const std::size_t end = v + variables_of(fit.d, static_cast<int>(l)); v < end; ++v) {
        magnitude += magnitudes[v * count + e];
        scale += fit.noise.term(v, norms.data());
      }
      // A locus monomorphic among the observed has no scale.
      const double ns = scale > 0.0 ? magnitude / scale : 0.0;
      values[static_cast<std::size_t>(fit.block_of_locus[l]) * cells + first + e] += ns;
    }
  }
}

}  // namespace

ConcordanceMaps::ConcordanceMaps(const Description& d, const OperatorSource& operators,
                                 const std::vector<Cell>& family,
                                 const std::vector<int>& block_of_locus,
                                 const run::Settings& threads)
    : blocks_(static_cast<std::size_t>(block_of_locus.back()) + 1), cells_(family.size()),
      values_(blocks_ * cells_, 0.0) {
  const Fit fit{d, operators, family, block_of_locus};
  if (fit.terms.first_variable(fit.terms.chunks()) != fit.noise.variables()) {
    throw Refusal(ZNA_ERR_INTERNAL, "", "the concordance fit counts the variables differently");
  }
  run::Settings settings = threads;
  settings.progress = nullptr;
  // Whole blocks of the kernels' cells, so that no block is cut at a tile's end.
  settings.align = 8;
  run::run_tiles(static_cast<std::int64_t>(cells_), settings,
                 [&](std::int64_t first, std::int64_t last) {
                   fit_tile(fit, static_cast<std::size_t>(first),
                            static_cast<std::size_t>(last - first), cells_, values_.data());
                 });
}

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
      const double* map = of_.maps_.block(b) + first_;
      for (std::size_t e = 0; e < count_; ++e) statistic[e] += map[e];
    }
  }
  // Blocks outermost, each cell's sum still in ascending block order.
  void replicate(std::uint64_t k, double* statistic) override {
    std::fill(statistic, statistic + count_, 0.0);
    const auto n_x = static_cast<std::uint32_t>(of_.n_x_);
    const auto n_y = static_cast<std::uint32_t>(of_.n_y_);
    const auto family = static_cast<std::uint32_t>(of_.family_.size());
    for (std::size_t b = 0; b < of_.maps_.blocks(); ++b) {
      const Displacement moved(of_.seed_, k, b, n_x, n_y);
      const double* map = of_.maps_.block(b);
      for (std::size_t e = 0; e < count_; ++e) {
        const Cell& cell = of_.family_[first_ + e];
        const auto i = static_cast<std::uint32_t>(cell.i);
        const auto j = static_cast<std::uint32_t>(cell.j);
        const std::int32_t tested = of_.tested_[moved.source(i, j)];
        statistic[e] +=
            map[tested >= 0 ? static_cast<std::uint32_t>(tested) : moved.fallback(i, j, family)];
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
