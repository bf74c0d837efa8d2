/*
 * Runs the analysis library's permutation test and turns its answer into surfaces and a
 * NullDistribution. A whole grid goes through compute_with_test, which tests it in one call and
 * gets the boundary objects from the same call. A split grid goes through test_part for each part
 * and then combine_parts, which needs the parts' maxima and raised cells together before p_fwer, q
 * and the objects can be formed. Both routes share run_test for the library call and record for
 * the summary. chosen_null and blocks_by_position check the user's options and stop with a usage
 * error when they cannot be met.
 */
#include "analysis/significance.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "analysis/library_call.hpp"
#include "errors.hpp"
#include "notes.hpp"

namespace zmap {

namespace {

[[noreturn]] void nothing_to_test() {
  grid_error("no cell has a value to test with --permutations: every admitted cell is "
             "unsupported or has failed");
}

// What the test wrote into `result` (for the whole grid), with the options.
void record(const PermutationOptions& test, const zna_permutation_outputs& result,
            NullDistribution& null) {
  null.permutations = test.permutations;
  null.seed = test.seed;
  null.strata = test.strata;
  // An unset null is recorded as free, the same default that chosen_null gives.
  null.null = null_name(test.null.value_or(NullModel::free));
  null.block_bp = test.block_bp;
  // Building a std::string from a null pointer is undefined, so an absent generator name becomes
  // an empty one.
  null.generator = result.generator ? result.generator : "";
  null.alpha = test.alpha;
  null.tested_cells = result.tested_cells;
  null.observed_maximum = result.observed_maximum;
  null.global_p = result.global_p;
}

// The library's test of the cells of `in`, writing into `out` (from
// prepare_surfaces), with the maxima of the first `maxima_count`
// permutations. False when no cell has a value to test.
bool run_test(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
              const std::vector<int>* strata, int tile_side, unsigned threads,
              const ProgressSink& progress, std::vector<Surface>& out,
              std::vector<double>* studentised, std::vector<double>& maxima, long long maxima_count,
              zna_permutation_outputs& result) {
  // Set by the caller before: where the boundary objects' records go.
  const zna_permutation_outputs asked = result;
  LibraryCall call(in, a, tile_side, threads, progress, out);
  // The library's tiles of the test count tested cells, not grid cells; its
  // default (one tile per thread) keeps the bytes the same for any --tile.
  call.run.tile_cells = 0;

  zna_permutation_options options;
  zna_permutation_options_defaults(&options);
  options.permutations = test.permutations;
  options.seed = test.seed;
  options.strata = strata ? strata->data() : nullptr;
  // An empty optional compares unequal to any value, so an unset null also ends up as free here.
  options.null_model = test.null == NullModel::concordance ? ZNA_NULL_CONCORDANCE : ZNA_NULL_FREE;
  options.locus_blocks = test.locus_blocks.empty() ? nullptr : test.locus_blocks.data();
  options.cluster_z = test.cluster_z;

  Surface& tested = out.front();
  const std::size_t cells = in.grid.cells();
  // The library writes through raw pointers, so these arrays need their full size before data() is
  // taken, and nothing may resize them until the call returns.
  tested.p.resize(cells);
  tested.p_fwer.resize(cells);
  tested.q.resize(cells);
  maxima.resize(static_cast<std::size_t>(maxima_count));
  // Setting the defaults also wipes what the caller put in `result`, so its callback, user pointer
  // and boundaries are put back from `asked` below.
  zna_permutation_outputs_defaults(&result);
  result.null_maxima_count = maxima_count;
  result.p = tested.p.data();
  result.p_fwer = tested.p_fwer.data();
  result.q = tested.q.data();
  result.null_maxima = maxima.data();
  result.raised_cells = asked.raised_cells;
  result.raised_user = asked.raised_user;
  result.boundaries = asked.boundaries;
  if (studentised != nullptr) {
    studentised->resize(cells);
    result.studentised = studentised->data();
  }

  zna_error error{};
  const int status = zna_permutation_test(&call.samples, &call.grid, &call.options, &options,
                                          &call.run, &call.outputs, &result, &error);
  // A data error that names the grid is the one failure returned to the caller, who decides
  // whether an untestable grid is an error. The name is compared as text, not by address. This
  // path skips call.finish(), so `out` is not a finished set of surfaces.
  if (status == ZNA_ERR_DATA && std::string(error.argument) == "grid") return false;
  if (status != ZNA_OK) library_failure(status, error);
  call.finish();
  return true;
}

}  // namespace

const char* null_name(NullModel model) {
  return model == NullModel::concordance ? "concordance" : "free";
}

// A systemic analysis accepts either null. With a single variable only an explicit concordance is
// refused; unset and free both give free.
NullModel chosen_null(const PermutationOptions& test, const Analysis& a) {
  // Free stays the default: the concordance null is not yet calibrated where
  // every locus follows a smooth field of its own (README, "Is a boundary
  // real?").
  if (a.systemic) return test.null.value_or(NullModel::free);
  if (test.null == NullModel::concordance) {
    usage_error("--null concordance needs at least two loci, traits or blocks, and one variable "
                "is mapped: give --null free, or map every variable");
  }
  return NullModel::free;
}

// Walks the loci in their given order and measures from the block's first locus, not from the
// previous one, so a chain of close loci cannot stretch a block. With block_bp 100 and positions
// 10, 50, 109, 110, 150 on one chromosome, 109 is 99 away and stays, while 110 is 100 away and
// starts a block: 0, 0, 0, 1, 1.
std::vector<int> blocks_by_position(const Samples& s, long long block_bp) {
  std::vector<int> blocks;
  const Locus* first = nullptr;  // of the current block
  for (const Locus& locus : s.loci) {
    if (locus.chromosome.empty()) {
      usage_error("--null-block-bp groups loci by their positions, and locus '" + locus.name +
                  "' has none: give a VCF/BCF or PLINK file");
    }
    // A position before the block's first locus starts a new block, as does a return to an earlier
    // chromosome, because only the current block is compared.
    const bool same = first != nullptr && locus.chromosome == first->chromosome &&
                      locus.position >= first->position &&
                      locus.position - first->position < block_bp;
    if (!same) first = &locus;
    blocks.push_back(blocks.empty() ? 0 : blocks.back() + (same ? 0 : 1));
  }
  // Has to come before the next check, since back() on an empty vector is undefined.
  if (s.loci.empty()) {
    usage_error("--null-block-bp groups loci by their positions: give a VCF/BCF or PLINK file");
  }
  // Numbers start at 0 and rise by at most one, so a last number of 0 means a single block.
  if (blocks.back() < 1) {
    usage_error("--null-block-bp " + std::to_string(block_bp) +
                " puts every locus in one block, and the concordance null needs at least two: "
                "give a smaller distance");
  }
  return blocks;
}

long long null_blocks(const PermutationOptions& test, const Samples& s) {
  // Block numbers have no gaps, so the last one plus one is their count: 0, 0, 0, 1, 1 gives 2.
  return test.locus_blocks.empty() ? s.variables() : test.locus_blocks.back() + 1;
}

std::vector<Surface> compute_with_test(const AnalysisInputs& in, const Analysis& a,
                                       const PermutationOptions& test,
                                       const std::vector<int>* strata, int tile_side,
                                       unsigned threads, const ProgressSink& progress,
                                       NullDistribution& null) {
  std::vector<Surface> out = prepare_surfaces(in, a);
  // `boundaries` below only points into these two vectors, so they must stay alive and keep their
  // size until the test has returned.
  std::vector<zna_boundary_object> objects(static_cast<std::size_t>(most_objects(in.grid)));
  std::vector<std::int32_t> object_of_cell(in.grid.cells());
  zna_boundaries boundaries;
  zna_boundaries_defaults(&boundaries);
  boundaries.alpha = test.alpha;
  boundaries.objects = objects.data();
  boundaries.capacity = static_cast<long long>(objects.size());
  boundaries.object_of_cell = object_of_cell.data();
  zna_permutation_outputs result;
  zna_permutation_outputs_defaults(&result);
  result.boundaries = &boundaries;
  // The studentised statistics go straight into the first surface's z. The maxima are capped at
  // kPictureMaxima, so memory for them stays bounded however many permutations run.
  if (!run_test(in, a, test, strata, tile_side, threads, progress, out, &out.front().z, null.maxima,
                std::min(test.permutations, kPictureMaxima), result)) {
    nothing_to_test();
  }
  record(test, result, null);
  if (test.null == NullModel::concordance) null.blocks = null_blocks(test, in.samples);
  // Moving a vector hands over its storage without relocating it, so the pointers held in
  // `boundaries` still refer to the same elements.
  null.boundaries = boundaries_of(boundaries, std::move(objects), std::move(object_of_cell));
  name_leading_variables(in.samples, null.boundaries);
  return out;
}

TestedPart test_part(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
                     const std::vector<int>* strata, int tile_side, unsigned threads) {
  const ProgressSink quiet = [](std::size_t, std::size_t) {};
  TestedPart part;
  part.surfaces = prepare_surfaces(in, a);
  zna_permutation_outputs result;
  zna_permutation_outputs_defaults(&result);
  // The lambda captures nothing, so it can serve as a plain function pointer and reaches the part
  // through `user`. Cells of successive calls are laid end to end and only the counts separate
  // them: counts 2, 0, 1 mean that the first two cells belong to the first call and the third to
  // the last.
  result.raised_cells = [](void* user, long long, const long long* cells, const double* z,
                           long long count) {
    auto& p = *static_cast<TestedPart*>(user);
    p.raised_counts.push_back(count);
    p.raised_cells.insert(p.raised_cells.end(), cells, cells + count);
    p.raised_z.insert(p.raised_z.end(), z, z + count);
  };
  result.raised_user = &part;
  // Asks for all the maxima, without the picture's cap, because combine_parts expects exactly m
  // from each tested part.
  part.tested = run_test(in, a, test, strata, tile_side, threads, quiet, part.surfaces,
                         &part.studentised, part.maxima, test.permutations, result);
  if (!part.tested) {
    // A refused test leaves no surfaces behind; a part without a cell to
    // test is no error while another part has one.
    part.surfaces = compute(in, a, tile_side, threads, quiet);
    // p and the statistic get one NaN per cell, so an untested part still has arrays of its grid's
    // size.
    part.surfaces.front().p.assign(in.grid.cells(), std::numeric_limits<double>::quiet_NaN());
    part.studentised.assign(in.grid.cells(), std::numeric_limits<double>::quiet_NaN());
    // run_test had already sized the maxima to m before the refusal. Left in place, they would
    // count as another tested part when combine_parts divides by m.
    part.maxima.clear();
    part.raised_counts.clear();
    part.raised_cells.clear();
    part.raised_z.clear();
  }
  return part;
}

void combine_parts(const PermutationOptions& test, const Grid& grid,
                   const std::vector<double>& studentised, const std::vector<double>& maxima,
                   const RaisedCells& raised, std::vector<Surface>& whole, NullDistribution& null) {
  const auto m = static_cast<std::size_t>(test.permutations);
  // Untested parts contribute no maxima, so an empty array means that no part had a cell to test.
  if (maxima.empty()) nothing_to_test();
  Surface& tested = whole.front();
  const std::size_t cells = tested.status.size();
  tested.p_fwer.resize(cells);
  tested.q.resize(cells);
  null.maxima.resize(std::min(m, static_cast<std::size_t>(kPictureMaxima)));

  zna_permutation_parts parts;
  zna_permutation_parts_defaults(&parts);
  parts.permutations = test.permutations;
  parts.cells = static_cast<long long>(cells);
  parts.status = tested.status.data();
  parts.p = tested.p.data();
  parts.studentised = studentised.data();
  // Each tested part brought m maxima, so 3000 values at m = 1000 are 3 parts. Untested parts are
  // not counted, and `raised` must follow the same parts in the same order.
  parts.n_parts = static_cast<long long>(maxima.size() / m);
  parts.maxima = maxima.data();
  parts.n_x = grid.n_x();
  parts.cluster_z = test.cluster_z;
  parts.raised_counts = raised.counts.data();
  parts.raised_cells = raised.cells.data();
  parts.raised_z = raised.z.data();
  // A test in parts keeps every permutation's largest mass: its objects
  // are formed only here, once the parts' raised cells are all in.
  std::vector<double> largest_masses(m);
  zna_permutation_outputs result;
  zna_permutation_outputs_defaults(&result);
  result.largest_masses = largest_masses.data();
  // The same array is the input parts.p and the output p, so the parts' values are not kept
  // separately.
  result.p = tested.p.data();
  result.p_fwer = tested.p_fwer.data();
  result.q = tested.q.data();
  result.null_maxima = null.maxima.data();
  result.null_maxima_count = static_cast<long long>(null.maxima.size());
  zna_error error{};
  const int status = zna_permutation_combine(&parts, &result, &error);
  if (status != ZNA_OK) library_failure(status, error);
  record(test, result, null);
  // Set before find_boundaries, which is handed this surface along with the masses that the
  // combine call was given to fill.
  tested.z = studentised;
  null.boundaries = find_boundaries(grid, tested, largest_masses, test.cluster_z, test.alpha);
}

}  // namespace zmap
