// The permutation test as a job for every rank: the map's inputs and the
// test's options. Its units are bands of rows, each tested on its own: a
// cell's p and studentised statistic depend on the cell and the permutations
// alone, so a band holds its cells' exact values, and the leader combines
// the bands' maxima into the whole grid's family-wise and false-discovery
// values with the analysis library's own code.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/significance.hpp"
#include "distributed/bands.hpp"
#include "distributed/buffer.hpp"
#include "distributed/map_job.hpp"
#include "distributed/session.hpp"

namespace zmap {

struct PermutationJob {
  MapJob map;
  PermutationOptions test;  // permutations, seed and cluster_z; the rest stays with the leader
  std::vector<int> strata;  // empty: free permutation
  std::vector<Band> bands;  // the units, as the leader cut them

  const std::vector<int>* strata_or_null() const { return strata.empty() ? nullptr : &strata; }
};

void put_permutation_job(const AnalysisInputs& in, const Analysis& a,
                         const PermutationOptions& test, const std::vector<int>* strata,
                         int tile_side, unsigned threads, const std::vector<Band>& bands,
                         Buffer& out);
PermutationJob take_permutation_job(Buffer& in);

// A unit's work: the band's test (analysis/significance.hpp: test_part),
// appended to `out`.
void test_band(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
               const std::vector<int>* strata, const Band& band, int tile_side, unsigned threads,
               Buffer& out);

// The leader's whole grid, put together from the bands' tests in any order.
class TestedBands {
 public:
  TestedBands(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
              std::vector<Band> bands);
  const std::vector<Band>& bands() const { return bands_; }
  // Takes in band `unit`'s result from test_band.
  void place(std::size_t unit, Buffer& result);
  // The whole grid's surfaces and test, as compute_with_test gives them;
  // once every band is placed.
  std::vector<Surface> combine(NullDistribution& null);

 private:
  const AnalysisInputs& in_;
  const Analysis& a_;
  const Grid& grid_;
  PermutationOptions test_;
  std::vector<Band> bands_;
  std::vector<Surface> surfaces_;
  std::vector<double> studentised_;
  std::vector<std::vector<double>> maxima_;  // per band; empty for a band without a test
  std::vector<RaisedCells> raised_;          // per band, in the whole grid's cells
};

// Every rank but the leader: the bands of the job the leader sent.
void serve_permutation(Session& session, Buffer& job);

}  // namespace zmap
