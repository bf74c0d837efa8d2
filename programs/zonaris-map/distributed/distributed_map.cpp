/*
 * Computes a map on all ranks of a session, or directly when there is only one.
 * compute_on_all_ranks sends the job, shares out the bands and places each result in the whole
 * grid. The other side runs serve, which waits for jobs and passes each to the handler for its
 * kind. Both sides plan the bands for themselves from the same grid and rank count.
 */
#include "distributed/distributed_map.hpp"

#include <new>

#include "distributed/bands.hpp"
#include "distributed/kernel_job.hpp"
#include "distributed/launcher.hpp"
#include "distributed/map_job.hpp"
#include "distributed/permutation_job.hpp"
#include "errors.hpp"

namespace zmap {

namespace {

void serve_map(Session& session, Buffer& message) {
  const MapJob job = take_map_job(message);
  const AnalysisInputs in = job.inputs();
  // Must be the same call as in compute_on_all_ranks: a unit is only an index into this list, so a
  // different plan would put cells in the wrong rows.
  const std::vector<Band> bands = plan_bands(job.grid, session.size());
  note_threads_beyond_cores(session.rank(), job.threads);
  session.take_share([&](std::size_t unit, Buffer& result) {
    compute_band(in, job.analysis, bands[unit], job.tile_side, job.threads, result);
  });
}

}  // namespace

std::vector<Surface> compute_on_all_ranks(
    Session& session, const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
    const std::function<void(std::size_t, std::size_t)>& progress) {
  if (session.alone()) return compute(in, a, tile_side, threads, progress);

  Buffer job;
  // The kind goes first because serve takes it off the message before choosing the handler, which
  // then reads on from the payload.
  job.put(JobKind::map);
  put_map_job(in, a, tile_side, threads, job);
  session.send_job(job);

  note_threads_beyond_cores(session.rank(), threads);
  std::vector<Surface> out = prepare_surfaces(in, a);
  const std::vector<Band> bands = plan_bands(in.grid, session.size());
  std::size_t total = 0;
  // Progress is counted in admitted cells, since bands can differ widely in how many they hold.
  for (const Band& b : bands) total += admitted_cells(b, in.grid, in.mask);
  std::size_t done = 0;
  session.share_out(
      "map", bands.size(),
      [&](std::size_t unit, Buffer& result) {
        compute_band(in, a, bands[unit], tile_side, threads, result);
      },
      [&](std::size_t unit, Buffer& result) {
        place_band(result, bands[unit], in.grid, out);
        // Bytes left over would mean that the two ends disagree on the layout, so they raise an
        // error here.
        result.expect_end();
        done += admitted_cells(bands[unit], in.grid, in.mask);
      },
      [&] { progress(done, total); });
  progress(total, total);
  return out;
}

int serve(Session& session) {
  try {
    // An empty optional ends the loop and gives exit code 0.
    while (std::optional<Buffer> job = session.next_job()) {
      switch (job->take<JobKind>()) {
        case JobKind::map: serve_map(session, *job); break;
        case JobKind::permutation: serve_permutation(session, *job); break;
        case JobKind::kernel: serve_kernel(session, *job); break;
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it and report an
    // internal error.
    session.abort("out of memory while receiving a job", static_cast<int>(ExitCode::internal));
  } catch (const std::exception& e) {
    session.abort(std::string("internal error: ") + e.what(), static_cast<int>(ExitCode::internal));
  }
}

}  // namespace zmap
