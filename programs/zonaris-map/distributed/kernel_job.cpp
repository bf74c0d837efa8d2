#include "distributed/kernel_job.hpp"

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

KernelChoice choose_on_all_ranks(Session& session, const Samples& samples, const Analysis& a,
                                 const KernelRequest& request, unsigned threads,
                                 const ProgressSink& progress) {
  if (session.alone()) return choose_kernel(samples, a, request, threads, progress);
  const std::vector<double> points = kernel_scan(samples, a, request);
  Buffer job;
  job.put(JobKind::kernel);
  put_kernel_job(samples, a, request, threads, points, job);
  session.send_job(job);

  note_threads_beyond_cores(session.rank(), threads);
  std::vector<KernelEvaluation> known(points.size());
  // Progress as the search counts it: 1000 units per evaluation, with room
  // for about fifteen refinements after the scan.
  constexpr std::size_t per_evaluation = 1000;
  const std::size_t planned = (points.size() + 15) * per_evaluation;
  std::size_t done = 0;
  session.share_out(
      "kernel", points.size(),
      [&](std::size_t unit, Buffer& result) {
        result.put(score_kernel(samples, a, request, points[unit], threads));
      },
      [&](std::size_t unit, Buffer& result) {
        known[unit] = result.take<KernelEvaluation>();
        result.expect_end();
        done += per_evaluation;
      },
      [&] { progress(done, planned); });
  return choose_kernel(samples, a, request, threads, progress, known);
}

}  // namespace zmap
