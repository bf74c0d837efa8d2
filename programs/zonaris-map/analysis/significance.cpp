#include "analysis/significance.hpp"

#include "analysis/library_call.hpp"
#include "errors.hpp"

namespace zmap {

std::vector<Surface> compute_with_test(const AnalysisInputs& in, const Analysis& a,
                                       const PermutationOptions& test,
                                       const std::vector<int>* strata, int tile_side,
                                       unsigned threads, const ProgressSink& progress,
                                       NullDistribution& null) {
  std::vector<Surface> out = prepare_surfaces(in, a);
  LibraryCall call(in, a, tile_side, threads, progress, out);
  // The library's tiles of the test count tested cells, not grid cells; its
  // default (one tile per thread) keeps the bytes the same for any --tile.
  call.run.tile_cells = 0;

  zna_permutation_options options;
  zna_permutation_options_defaults(&options);
  options.permutations = test.permutations;
  options.seed = test.seed;
  options.strata = strata ? strata->data() : nullptr;

  Surface& tested = out.front();
  const std::size_t cells = in.grid.cells();
  tested.p.resize(cells);
  tested.p_fwer.resize(cells);
  tested.q.resize(cells);
  null.maxima.resize(static_cast<std::size_t>(test.permutations));
  zna_permutation_outputs result;
  zna_permutation_outputs_defaults(&result);
  result.p = tested.p.data();
  result.p_fwer = tested.p_fwer.data();
  result.q = tested.q.data();
  result.null_maxima = null.maxima.data();

  zna_error error{};
  const int status = zna_permutation_test(&call.samples, &call.grid, &call.options, &options,
                                          &call.run, &call.outputs, &result, &error);
  if (status == ZNA_ERR_DATA && std::string(error.argument) == "grid") {
    grid_error("no cell has a value to test with --permutations: every admitted cell is "
               "unsupported or has failed");
  }
  if (status != ZNA_OK) library_failure(status, error);
  call.finish();
  null.permutations = test.permutations;
  null.seed = test.seed;
  null.strata = test.strata;
  null.generator = result.generator ? result.generator : "";
  null.alpha = test.alpha;
  null.tested_cells = result.tested_cells;
  null.observed_maximum = result.observed_maximum;
  null.global_p = result.global_p;
  return out;
}

}  // namespace zmap
