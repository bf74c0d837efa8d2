// The kernel choice as a job for every rank: the samples, the analysis and
// the request. Its units are the points of the search's first scan, each
// scored whole on one rank (a score is a sum over sites in a fixed order, so
// it is never split); the leader hands the scores to the library's search,
// whose golden-section refinement, one point after another, then runs on
// the leader alone.
#pragma once

#include <vector>

#include "analysis/kernel_choice.hpp"
#include "distributed/buffer.hpp"
#include "distributed/session.hpp"

namespace zmap {

struct KernelJob {
  Samples samples;
  Analysis analysis;
  KernelRequest request;
  unsigned threads = 0;
  std::vector<double> points;
};

void put_kernel_job(const Samples& samples, const Analysis& a, const KernelRequest& request,
                    unsigned threads, const std::vector<double>& points, Buffer& out);
KernelJob take_kernel_job(Buffer& in);

// Every rank but the leader: the points of the job the leader sent.
void serve_kernel(Session& session, Buffer& job);

}  // namespace zmap
