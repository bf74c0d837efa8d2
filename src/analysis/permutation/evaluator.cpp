// Chunks outermost, so that each chunk's observations are permuted once per
// permutation and stay in cache while every block of the tile passes over
// them.
#include "analysis/permutation/evaluator.hpp"

#include <new>

#include "regression/regression.hpp"

namespace zonaris::analysis::permutation {

// The output buffer has one row per variable, an x and a y for each cell of a block, and is
// overwritten block by block. A failed allocation surfaces as std::bad_alloc, which a worker's
// loop turns into Status::no_memory.
Evaluator::Evaluator(const Terms& terms, const blocks::Kernels& kernels)
    : terms_(terms), kernels_(kernels), cursors_(terms.rows_needed()) {
  if (!out_.allocate(
          static_cast<Index>(terms.rows_needed() * 2 * static_cast<std::size_t>(kernels.cells)))) {
    throw std::bad_alloc();
  }
}

// One variable at one cell, summed directly over the individuals from raw values, without the
// chunk or the kernels. Individual k's operator pair meets the value of source[k]. With 4 lanes a
// row is 8 doubles, so k = 3, c = 1 reads x at 26 and y at 27.
double Evaluator::missing_magnitude(const double* block, std::size_t lanes, std::size_t v,
                                    std::size_t c, const int* source) const noexcept {
  const std::size_t n = terms_.n_ind();
  const std::size_t row = 2 * lanes;
  double x = 0.0;
  double y = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double z = terms_.raw(v, static_cast<std::size_t>(source[k]));
    // Skipped before the product, so this individual's operator entries stay out of the sums even
    // if they are not finite.
    if (z == -1.0) continue;
    x += block[row * k + 2 * c] * z;
    y += block[row * k + 2 * c + 1] * z;
  }
  return regression::magnitude(x, y);
}

// Needs chunk_ already built for the wanted permutation. On false nothing is written: out_ still
// holds an earlier block's rows and must not be read.
bool Evaluator::kernel_rows(const TileOperators& tile, std::size_t b) {
  const double* block = tile.block(b);
  const auto n = static_cast<long>(terms_.n_ind());
  if (terms_.dense()) {
    if (!tile.finite(b)) return false;
    kernels_.traits(block, n, chunk_.values.data(), static_cast<long>(chunk_.variables),
                    out_.get());
  } else {
    kernels_.alleles(block, n, chunk_.loci.data(), static_cast<long>(chunk_.loci.size()),
                     out_.get(), cursors_.data());
  }
  return true;
}

void Evaluator::evaluate(const TileOperators& tile, const int* source, double* statistic) {
  const std::size_t lanes = tile.lanes();
  const std::size_t row = 2 * lanes;
  const double* out = out_.get();
  const auto magnitude = [&](std::size_t v, std::size_t c) {
    return regression::magnitude(out[row * v + 2 * c], out[row * v + 2 * c + 1]);
  };
  // Every statistic starts at +0.0, as the summaries' pair does.
  sums_.assign(tile.blocks() * lanes, 0.0);
  for (std::size_t q = 0; q < terms_.chunks(); ++q) {
    terms_.build(q, source, chunk_);
    const std::size_t variables = chunk_.variables;
    for (std::size_t b = 0; b < tile.blocks(); ++b) {
      double* sum = sums_.data() + b * lanes;
      if (!kernel_rows(tile, b)) {
        // Here v counts over all chunks, as the raw values do, not from the chunk's first row.
        for (std::size_t v = terms_.first_variable(q); v < terms_.first_variable(q + 1); ++v) {
          for (std::size_t c = 0; c < lanes; ++c)
            sum[c] += missing_magnitude(tile.block(b), lanes, v, c, source);
        }
        continue;
      }
      // Variable v of the chunk is row v of the kernels' output.
      if (terms_.combine() == Combine::sum) {
        for (std::size_t v = 0; v < variables; ++v) {
          for (std::size_t c = 0; c < lanes; ++c) sum[c] += magnitude(v, c);
        }
      } else {
        // A dominant locus: band absent, then band present, added to each
        // other before the running sum.
        for (std::size_t v = 0; v + 1 < variables; v += 2) {
          // The parentheses matter: floating-point addition is not associative, so another
          // grouping could change the last bits.
          for (std::size_t c = 0; c < lanes; ++c)
            sum[c] = (magnitude(v, c) + magnitude(v + 1, c)) + sum[c];
        }
      }
    }
  }
  const std::size_t per_block = tile.per_block();
  // Sums are spaced by lanes, cells by per_block. With 8 lanes and 4 cells per block, cell 6 is
  // block 1, lane 2, so sums_[10].
  for (std::size_t e = 0; e < tile.cells(); ++e)
    statistic[e] = sums_[(e / per_block) * lanes + e % per_block];
}

// Same passes as evaluate, but each variable's magnitude is kept apart, so `out` needs a full row
// of tile cells per variable.
void Evaluator::magnitudes(const TileOperators& tile, const int* source, double* out) {
  const std::size_t lanes = tile.lanes();
  const std::size_t row = 2 * lanes;
  const std::size_t per_block = tile.per_block();
  const std::size_t cells = tile.cells();
  const double* rows = out_.get();
  for (std::size_t q = 0; q < terms_.chunks(); ++q) {
    terms_.build(q, source, chunk_);
    const std::size_t first = terms_.first_variable(q);
    for (std::size_t b = 0; b < tile.blocks(); ++b) {
      const bool listed = kernel_rows(tile, b);
      // The last block may be partly filled: with 10 cells in blocks of 4, block 2 stops after c =
      // 1.
      for (std::size_t c = 0; c < per_block && b * per_block + c < cells; ++c) {
        const std::size_t e = b * per_block + c;
        for (std::size_t v = 0; v < chunk_.variables; ++v) {
          out[(first + v) * cells + e] =
              listed ? regression::magnitude(rows[row * v + 2 * c], rows[row * v + 2 * c + 1])
                     : missing_magnitude(tile.block(b), lanes, first + v, c, source);
        }
      }
    }
  }
}

}  // namespace zonaris::analysis::permutation
