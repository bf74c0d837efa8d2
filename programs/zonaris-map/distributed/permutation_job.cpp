/*
 * Splits the permutation test into bands of rows, computes them on every rank and joins the
 * results on the leader. The leader plans the bands, sends them with the inputs, and shares out
 * their indices as units; each rank, the leader included, turns a unit into a Buffer with
 * test_band. TestedBands::place reads each Buffer back as it arrives, and combine runs once all
 * are in. The values test_band writes and those place takes must keep the same order.
 */
#include "distributed/permutation_job.hpp"

#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/boundary_objects.hpp"
#include "distributed/distributed_map.hpp"
#include "distributed/launcher.hpp"

namespace zmap {

// A band's test: its surfaces, then its cells' p and studentised statistics,
// then its maxima (none when no cell of the band has a value), then each
// permutation's raised cells (counts, the band's cell indices, z) for the
// boundary objects.
void test_band(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
               const std::vector<int>* strata, const Band& band, int tile_side, unsigned threads,
               Buffer& out) {
  const BandInputs b = band_inputs(in, band);
  const TestedPart part = test_part(b.of(in.samples), a, test, strata, tile_side, threads);
  put_band(part.surfaces, out);
  // Only the first surface carries p values, so they travel once per band, whatever the number of
  // surfaces.
  out.put(part.surfaces.front().p);
  out.put(part.studentised);
  out.put(part.maxima);
  out.put(part.raised_counts);
  out.put(part.raised_cells);
  out.put(part.raised_z);
}

// Keeps references to the inputs, their grid and the analysis, so these must outlive the object.
// The per-band vectors are sized from the member bands_, which is declared before them and so
// already holds the moved list.
TestedBands::TestedBands(const AnalysisInputs& in, const Analysis& a,
                         const PermutationOptions& test, std::vector<Band> bands)
    : in_(in), a_(a), grid_(in.grid), test_(test), bands_(std::move(bands)),
      surfaces_(prepare_surfaces(in, a)),
      studentised_(in.grid.cells(), std::numeric_limits<double>::quiet_NaN()),
      maxima_(bands_.size()), raised_(bands_.size()) {
  // NaN marks a cell as having no value until a band's result supplies one.
  surfaces_.front().p.assign(in.grid.cells(), std::numeric_limits<double>::quiet_NaN());
}

void TestedBands::place(std::size_t unit, Buffer& result) {
  const Band& band = bands_[unit];
  place_band(result, band, grid_, surfaces_);
  place_band_cells(result, band, grid_, surfaces_.front().p);
  place_band_cells(result, band, grid_, studentised_);
  maxima_[unit] = result.take_vector<double>();
  RaisedCells& raised = raised_[unit];
  raised.counts = result.take_vector<long long>();
  raised.cells = result.take_vector<long long>();
  raised.z = result.take_vector<double>();
  result.expect_end();
  const auto m = static_cast<std::size_t>(test_.permutations);
  // A band has either no maxima or one per permutation: with 999 permutations, 0 or 999 values.
  if (!maxima_[unit].empty() && maxima_[unit].size() != m) {
    throw std::logic_error("a band's test holds the wrong number of maxima");
  }
  // Counts must match the maxima in number, so a band without maxima brings no counts either; each
  // raised cell needs its own z.
  if (raised.counts.size() != maxima_[unit].size() || raised.cells.size() != raised.z.size()) {
    throw std::logic_error("a band's test holds the wrong number of raised cells");
  }
  // The band's cells are the whole grid's from its first row on.
  const long long first = static_cast<long long>(band.j0) * grid_.n_x();
  // On a grid 100 cells wide, a band starting at row 20 has first = 2000, so its cell 5 becomes
  // cell 2005.
  for (long long& c : raised.cells) c += first;
}

// Joins the bands in their planned order, not the order of arrival, so the result does not depend
// on which rank finished first. Bands without a test add nothing to the maxima or the counts,
// which keeps the two lists aligned: three tested bands of 999 permutations give 2997 entries in
// each.
std::vector<Surface> TestedBands::combine(NullDistribution& null) {
  std::vector<double> maxima;
  RaisedCells raised;
  for (std::size_t b = 0; b < maxima_.size(); ++b) {
    maxima.insert(maxima.end(), maxima_[b].begin(), maxima_[b].end());
    raised.counts.insert(raised.counts.end(), raised_[b].counts.begin(), raised_[b].counts.end());
    raised.cells.insert(raised.cells.end(), raised_[b].cells.begin(), raised_[b].cells.end());
    raised.z.insert(raised.z.end(), raised_[b].z.begin(), raised_[b].z.end());
  }
  combine_parts(test_, grid_, studentised_, maxima, raised, surfaces_, null);
  find_leading_variables(in_, a_, null.boundaries);
  // A member is not moved on return by itself; the explicit move spares a copy but empties
  // surfaces_, so combine() can be called only once.
  return std::move(surfaces_);
}

void put_permutation_job(const AnalysisInputs& in, const Analysis& a,
                         const PermutationOptions& test, const std::vector<int>* strata,
                         int tile_side, unsigned threads, const std::vector<Band>& bands,
                         Buffer& out) {
  put_map_job(in, a, tile_side, threads, out);
  // Only these three options reach the other ranks. If test_part comes to depend on another, it
  // has to be added here and in take_permutation_job, or the leader's own units would use the
  // chosen value and the other ranks the default.
  out.put(test.permutations);
  out.put(test.seed);
  out.put(test.cluster_z);
  out.put(strata != nullptr ? *strata : std::vector<int>());
  // The bands themselves are sent, so that a unit number means the same rows on every rank.
  out.put(bands);
}

PermutationJob take_permutation_job(Buffer& in) {
  PermutationJob job;
  job.map = take_map_job(in);
  job.test.permutations = in.take<long long>();
  job.test.seed = in.take<std::uint64_t>();
  job.test.cluster_z = in.take<double>();
  job.strata = in.take_vector<int>();
  job.bands = in.take_vector<Band>();
  return job;
}

void serve_permutation(Session& session, Buffer& message) {
  const PermutationJob job = take_permutation_job(message);
  // The inputs can point into the job's distances, so the job has to live until take_share
  // returns.
  const AnalysisInputs in = job.map.inputs();
  note_threads_beyond_cores(session.rank(), job.map.threads);
  session.take_share([&](std::size_t unit, Buffer& result) {
    test_band(in, job.map.analysis, job.test, job.strata_or_null(), job.bands.at(unit),
              job.map.tile_side, job.map.threads, result);
  });
}

std::vector<Surface> test_on_all_ranks(Session& session, const AnalysisInputs& in,
                                       const Analysis& a, const PermutationOptions& test,
                                       const std::vector<int>* strata, int tile_side,
                                       unsigned threads, const ProgressSink& progress,
                                       NullDistribution& null) {
  // A band of the concordance null would need every other band's maps (a
  // cell takes its replicates' values from anywhere on the grid), and its
  // replicates are lookups, no remapping: the leader runs it whole on its
  // threads, the same bytes as one process.
  if (session.alone() || test.null == NullModel::concordance) {
    return compute_with_test(in, a, test, strata, tile_side, threads, progress, null);
  }
  // The reference to the bands below points into this object, which therefore has to outlive the
  // handout.
  TestedBands whole(in, a, test, plan_test_bands(in.grid, in.mask, session.size(), threads));
  const std::vector<Band>& bands = whole.bands();
  Buffer job;
  job.put(JobKind::permutation);
  put_permutation_job(in, a, test, strata, tile_side, threads, bands, job);
  session.send_job(job);
  note_threads_beyond_cores(session.rank(), threads);

  // Progress in the permutation passes of a one-process run, by the share
  // of admitted cells whose bands are done.
  const auto passes = static_cast<std::size_t>(2 * test.permutations);
  std::size_t total = 0;
  for (const Band& b : bands) total += admitted_cells(b, in.grid, in.mask);
  std::size_t done = 0;
  const auto report = [&] {
    // With no admitted cell the share is 1, which avoids dividing 0 by 0. With 999 permutations
    // there are 1998 passes, and half the admitted cells done reports 999.
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    progress(static_cast<std::size_t>(share * static_cast<double>(passes)), passes);
  };
  session.share_out(
      "permutation", bands.size(),
      [&](std::size_t unit, Buffer& result) {
        // Over MPI the leader's units run on a second thread while results are placed on the
        // calling one, so this may only read what the two have in common.
        test_band(in, a, test, strata, bands[unit], tile_side, threads, result);
      },
      [&](std::size_t unit, Buffer& result) {
        whole.place(unit, result);
        done += admitted_cells(bands[unit], in.grid, in.mask);
      },
      report);
  // The handout may end without a report after its last result, so the full count is reported
  // here.
  progress(passes, passes);
  // Reached only when every band has been placed: a failed unit makes share_out throw.
  return whole.combine(null);
}

}  // namespace zmap
