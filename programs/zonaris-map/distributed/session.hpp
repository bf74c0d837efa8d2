// The processes of one run of zonaris-map: the program alone, or the ranks of
// an MPI job when mpirun (or another launcher of Open MPI's kind) started it.
// Rank 0, the leader, reads the input, sends each job to the other ranks,
// hands out the job's units of work one at a time as ranks ask for them, and
// writes the output; the other ranks compute what they are handed and write
// nothing. Each rank computes its units on its own threads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "distributed/buffer.hpp"

namespace zmap {

class Session {
 public:
  // Initialises MPI only when a launcher started this process, so that the
  // same binary runs alone without any MPI machinery.
  Session(int& argc, char**& argv);
  // On the leader, first tells the other ranks that no job follows.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int rank() const { return rank_; }
  int size() const { return size_; }
  bool leader() const { return rank_ == 0; }
  bool alone() const { return size_ == 1; }

  // Leader: sends a job to every other rank.
  void send_job(const Buffer& job);
  // Other ranks: the next job, or nothing once the leader has ended the run.
  std::optional<Buffer> next_job();

  using Work = std::function<void(std::size_t unit, Buffer& result)>;
  using Accept = std::function<void(std::size_t unit, Buffer& result)>;

  // Leader: units [0, units) of the current job spread over every rank, the
  // leader among them, each unit on whichever rank asks first. accept(unit,
  // result) and tick() run on the calling thread, accept once per unit in
  // the order results arrive. A unit that fails on any rank stops the
  // handout; once every rank is idle its error is rethrown here, the rank
  // named. `job` names the job in shares().
  void share_out(const char* job, std::size_t units, const Work& work, const Accept& accept,
                 const std::function<void()>& tick);

  // How many units each rank computed, per job shared out so far (for
  // run.json's execution section: proof that the work was spread).
  struct Share {
    std::string job;
    std::vector<long long> units_by_rank;
  };
  const std::vector<Share>& shares() const { return shares_; }
  // Other ranks: computes the units the leader hands out until it has none
  // left; a failure is reported to the leader, not thrown.
  void take_share(const Work& work);

  // Ends every rank of the job at once, after `message` on stderr: for a
  // state no rank can recover from.
  [[noreturn]] void abort(const std::string& message, int code);

 private:
  int rank_ = 0;
  int size_ = 1;
  bool ended_ = false;
  bool initialised_ = false;
  std::vector<Share> shares_;
};

}  // namespace zmap
