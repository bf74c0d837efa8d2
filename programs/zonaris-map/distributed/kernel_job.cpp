#include "distributed/kernel_job.hpp"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "distributed/distributed_map.hpp"
#include "distributed/launcher.hpp"
#include "distributed/map_job.hpp"

namespace zmap {

static_assert(std::is_trivially_copyable<KernelRequest>::value,
              "KernelRequest must stay plain data to travel between ranks");
static_assert(std::is_trivially_copyable<KernelEvaluation>::value,
              "KernelEvaluation must stay plain data to travel between ranks");

void put_kernel_job(const Samples& samples, const Analysis& a, const KernelRequest& request,
                    unsigned threads, const std::vector<double>& points, Buffer& out) {
  put_samples(samples, out);
  out.put(a);
  out.put(request);
  out.put(threads);
  out.put(points);
}

KernelJob take_kernel_job(Buffer& in) {
  KernelJob job;
  job.samples = take_samples(in);
  job.analysis = in.take<Analysis>();
  job.request = in.take<KernelRequest>();
  job.threads = in.take<unsigned>();
  job.points = in.take_vector<double>();
  return job;
}

void serve_kernel(Session& session, Buffer& message) {
  const KernelJob job = take_kernel_job(message);
  note_threads_beyond_cores(session.rank(), job.threads);
  session.take_share([&](std::size_t unit, Buffer& result) {
    result.put(score_kernel(job.samples, job.analysis, job.request, job.points[unit], job.threads));
  });
}

namespace {

// Scores `points` on every rank, each point whole on one rank, into `known`.
void score_on_all_ranks(Session& session, const Samples& samples, const Analysis& a,
                        const KernelRequest& request, unsigned threads,
                        const std::vector<double>& points, std::vector<KernelEvaluation>& known,
                        const std::function<void()>& scored_one,
                        const std::function<void()>& tick) {
  Buffer job;
  job.put(JobKind::kernel);
  put_kernel_job(samples, a, request, threads, points, job);
  session.send_job(job);
  std::vector<KernelEvaluation> scores(points.size());
  session.share_out(
      "kernel", points.size(),
      [&](std::size_t unit, Buffer& result) {
        result.put(score_kernel(samples, a, request, points[unit], threads));
      },
      [&](std::size_t unit, Buffer& result) {
        scores[unit] = result.take<KernelEvaluation>();
        result.expect_end();
        scored_one();
      },
      tick);
  known.insert(known.end(), scores.begin(), scores.end());
}

// Steps of the refinement scored ahead at once: as many as the ranks can
// take, every outcome of each step (2^depth - 1 points), and at least one.
int steps_ahead(int ranks) {
  int depth = 1;
  while (depth < 3 && (1 << (depth + 1)) - 1 <= ranks) ++depth;
  return depth;
}

}  // namespace

KernelChoice choose_on_all_ranks(Session& session, const Samples& samples, const Analysis& a,
                                 const KernelRequest& request, unsigned threads,
                                 const ProgressSink& progress) {
  if (session.alone()) return choose_kernel(samples, a, request, threads, progress);
  note_threads_beyond_cores(session.rank(), threads);
  // Progress as the search counts it: 1000 units per evaluation, with room
  // for about fifteen refinements after the scan.
  constexpr std::size_t per_evaluation = 1000;
  std::vector<KernelEvaluation> known;
  const std::vector<double> scan = kernel_scan(samples, a, request);
  std::size_t done = 0;
  const std::size_t planned = (scan.size() + 15) * per_evaluation;
  const auto scored_one = [&] { done += per_evaluation; };
  const auto tick = [&] { progress(std::min(done, planned), planned); };
  // The scan's points at once; then the refinement, whose next point
  // depends on the last score, a few steps ahead at a time: the points of
  // every outcome of those steps, scored together, the ones the search
  // turns out not to ask for left unused.
  score_on_all_ranks(session, samples, a, request, threads, scan, known, scored_one, tick);
  const int depth = steps_ahead(session.size());
  for (;;) {
    const std::vector<double> ahead = next_kernel_points(samples, a, request, known, depth);
    if (ahead.empty()) break;
    score_on_all_ranks(session, samples, a, request, threads, ahead, known, scored_one, tick);
  }
  // Every point the search asks for is known now: it scores none itself.
  return choose_kernel(samples, a, request, threads, progress, known);
}

}  // namespace zmap
