// The permutation test of a surface (--permutations): the analysis library
// maps the samples and recomputes every cell with a value under permutations
// of the individuals over their locations, giving per cell p, the family-wise
// p_fwer (studentised max-T) and the false-discovery q, and the distribution
// of the maximum. The kernel is fixed before, as given or chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/boundary_objects.hpp"

namespace zmap {

// What the replicates of the test keep of the sample: nothing spatial (free
// permutation of the individuals), or each locus's own spatial pattern, with
// only the alignment between loci broken (the concordance null).
enum class NullModel { free, concordance };
const char* null_name(NullModel model);  // as --null and run.json name it

struct PermutationOptions {
  long long permutations = 0;  // 0: no test
  std::uint64_t seed = 1;
  std::string strata;  // the column of the table; empty: free permutation
  double alpha = 0.05;
  std::optional<NullModel> null;  // --null; unset: chosen_null decides
  // --null-block-bp: loci of a chromosome less than this many bp after their
  // block's first locus share its block; 0: each locus or trait a block.
  long long block_bp = 0;
  std::vector<int> locus_blocks;  // from block_bp: each locus's block, 0, 1, ...; else empty
  double cluster_z = 3.0;         // u of the boundary objects (boundary_objects.hpp)
};

// The null a test runs: --null, or by default the free null. Refuses --null
// concordance on a single variable.
NullModel chosen_null(const PermutationOptions& test, const Analysis& a);

// Each locus's block under --null-block-bp (test.block_bp > 0), from the
// loci's positions, in locus order; refuses loci without positions and
// blocks fewer than two.
std::vector<int> blocks_by_position(const Samples& s, long long block_bp);

// The concordance null's blocks: those of test.locus_blocks, or one per
// locus or trait.
long long null_blocks(const PermutationOptions& test, const Samples& s);

// What the test found beyond the per-cell surfaces, for null.png and run.json.
struct NullDistribution {
  long long permutations = 0;
  std::uint64_t seed = 0;
  std::string strata;      // the column, empty when free
  std::string null;        // null_name of the test's null
  long long blocks = 0;    // the concordance null's blocks; 0 for the free null
  long long block_bp = 0;  // --null-block-bp; 0 when not given
  std::string generator;
  double alpha = 0.05;
  long long tested_cells = 0;
  double observed_maximum = 0.0;  // the largest studentised statistic of the sample
  double global_p = 1.0;          // family-wise p of "a boundary anywhere"
  // The maximum of each of the first min(m, kPictureMaxima) permutations, in
  // order: a sample of the null for its picture, of fixed size whatever m.
  std::vector<double> maxima;
  // The boundary objects (raw magnitudes, as the library gives them).
  Boundaries boundaries;
};
inline constexpr long long kPictureMaxima = 65536;

// The surfaces of compute(), the first (the tested one: the systemic value,
// the variable, or a dominant locus's band present) with p, p_fwer, q and z.
// `strata`: one code per individual, or null for free permutation.
std::vector<Surface> compute_with_test(const AnalysisInputs& in, const Analysis& a,
                                       const PermutationOptions& test,
                                       const std::vector<int>* strata, int tile_side,
                                       unsigned threads, const ProgressSink& progress,
                                       NullDistribution& null);

// The test of part of a grid (a band of rows, say, on another rank): what
// its cells give alone, for combine_parts. The surfaces' first holds p.
struct TestedPart {
  std::vector<Surface> surfaces;
  bool tested = false;              // false: no cell of the part has a value
  std::vector<double> studentised;  // per cell: the observed studentised statistic
  std::vector<double> maxima;       // per permutation, over the part's cells: m doubles
  // Per permutation, the part's cells with z >= cluster_z (indices in the
  // part's grid) and their z, permutation after permutation, for the objects
  // that run across parts.
  std::vector<long long> raised_counts;  // m
  std::vector<long long> raised_cells;
  std::vector<double> raised_z;
};
TestedPart test_part(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
                     const std::vector<int>* strata, int tile_side, unsigned threads);

// The raised cells of the tested parts, in the whole grid's cell indices,
// laid end to end in the order of the parts' maxima.
struct RaisedCells {
  std::vector<long long> counts;  // m per part
  std::vector<long long> cells;
  std::vector<double> z;
};

// What compute_with_test gives for a whole grid, from its parts: `whole`
// holds the grid's surfaces with the first's p from the parts, `studentised`
// each cell's statistic, `maxima` the maxima of each tested part, one part's
// m after another, `raised` their raised cells. Fills the first surface's
// p_fwer, q and z (`studentised`), and `null` with the boundary objects.
void combine_parts(const PermutationOptions& test, const Grid& grid,
                   const std::vector<double>& studentised, const std::vector<double>& maxima,
                   const RaisedCells& raised, std::vector<Surface>& whole, NullDistribution& null);

}  // namespace zmap
