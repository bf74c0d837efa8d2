// The session over MPI. Only the thread that initialised MPI calls it
// (MPI_THREAD_FUNNELED): on the leader a second thread computes the leader's
// own units while the first hands out units and collects results.
#include <mpi.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "distributed/launcher.hpp"
#include "distributed/session.hpp"
#include "errors.hpp"

namespace zmap {

namespace {

// A rank's message to the leader starts with the unit it computed, or with
// one of these.
constexpr long long ready = -1;   // the first request, no result yet
constexpr long long failed = -2;  // then an exit code and a message
// The leader's answer: the unit to compute next, or this.
constexpr long long no_more_units = -1;

constexpr int tag_result = 1;
constexpr int tag_unit = 2;

// MPI counts are ints: large broadcasts travel in pieces.
constexpr std::size_t piece = std::size_t{1} << 30;

void check(int result, const char* call) {
  if (result == MPI_SUCCESS) return;
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  MPI_Error_string(result, text, &length);
  std::fprintf(stderr, "zonaris-map: %s failed: %s\n", call, text);
  MPI_Abort(MPI_COMM_WORLD, static_cast<int>(ExitCode::internal));
  std::abort();
}

std::string host_name() {
  char name[MPI_MAX_PROCESSOR_NAME];
  int length = 0;
  if (MPI_Get_processor_name(name, &length) != MPI_SUCCESS) return "?";
  return std::string(name, static_cast<std::size_t>(length));
}

int count_of(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("a result of one unit of work exceeds 2 GiB");
  }
  return static_cast<int>(bytes);
}

void send_to_leader(const Buffer& message) {
  check(MPI_Send(message.bytes().data(), count_of(message.bytes().size()), MPI_BYTE, 0, tag_result,
                 MPI_COMM_WORLD),
        "MPI_Send");
}

// Waits for a request without spinning: a rank waiting for rank 0 (reading
// the input, choosing the bandwidth, writing) must not take a core from the
// threads of the ranks that share its machine, as a blocking MPI call would.
void wait_idly(MPI_Request& request) {
  for (;;) {
    int done = 0;
    check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), "MPI_Test");
    if (done) return;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// From rank 0 to every rank: the ranks that wait for it wait idly.
void broadcast(void* data, int count, MPI_Datatype type) {
  MPI_Request request;
  check(MPI_Ibcast(data, count, type, 0, MPI_COMM_WORLD, &request), "MPI_Ibcast");
  wait_idly(request);
}

// The message of a failed unit, as the leader will rethrow it.
Buffer failure_message(int rank, int code, const std::string& what) {
  Buffer b;
  b.put(failed);
  b.put(code);
  b.put("rank " + std::to_string(rank) + " on " + host_name() + ": " + what);
  return b;
}

}  // namespace

Session::Session(int& argc, char**& argv) {
  if (!launched_by_mpi()) return;
  int provided = 0;
  check(MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided), "MPI_Init_thread");
  initialised_ = true;
  if (provided < MPI_THREAD_FUNNELED) {
    abort("this MPI library cannot run threads beside MPI calls (MPI_THREAD_FUNNELED)",
          static_cast<int>(ExitCode::internal));
  }
  // Errors come back as codes, which check() reports before ending the job.
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rank_), "MPI_Comm_rank");
  check(MPI_Comm_size(MPI_COMM_WORLD, &size_), "MPI_Comm_size");
}

Session::~Session() {
  if (!initialised_) return;
  if (leader() && !alone() && !ended_) {
    long long end = -1;
    broadcast(&end, 1, MPI_LONG_LONG);
  }
  MPI_Finalize();
}

void Session::send_job(const Buffer& job) {
  if (alone()) return;
  auto size = static_cast<long long>(job.bytes().size());
  broadcast(&size, 1, MPI_LONG_LONG);
  // The buffer is only read on the leader; MPI_Ibcast takes a non-const
  // pointer for every rank.
  auto* bytes = const_cast<unsigned char*>(job.bytes().data());
  for (std::size_t at = 0; at < job.bytes().size(); at += piece) {
    const std::size_t n = std::min(piece, job.bytes().size() - at);
    broadcast(bytes + at, static_cast<int>(n), MPI_BYTE);
  }
}

std::optional<Buffer> Session::next_job() {
  long long size = 0;
  broadcast(&size, 1, MPI_LONG_LONG);
  if (size < 0) {
    ended_ = true;
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    broadcast(bytes.data() + at, static_cast<int>(n), MPI_BYTE);
  }
  return Buffer(std::move(bytes));
}

void Session::share_out(const char* job, std::size_t units, const Work& work, const Accept& accept,
                        const std::function<void()>& tick) {
  shares_.push_back({job, std::vector<long long>(static_cast<std::size_t>(size_), 0)});
  std::vector<long long>& by_rank = shares_.back().units_by_rank;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::deque<std::pair<std::size_t, Buffer>> own_results;
  std::exception_ptr own_error;
  bool own_done = false;

  // The leader's own share, computed beside the handout.
  std::thread own([&] {
    try {
      for (;;) {
        if (stop.load()) break;
        const std::size_t u = next.fetch_add(1);
        if (u >= units) break;
        Buffer result;
        work(u, result);
        const std::lock_guard<std::mutex> lock(mutex);
        own_results.emplace_back(u, std::move(result));
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      own_error = std::current_exception();
      stop.store(true);
    }
    const std::lock_guard<std::mutex> lock(mutex);
    own_done = true;
  });

  int working = size_ - 1;  // ranks not yet told that no unit is left
  int failed_code = 0;
  std::string failed_what;
  try {
    for (;;) {
      std::deque<std::pair<std::size_t, Buffer>> arrived;
      bool done;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        arrived.swap(own_results);
        done = own_done;
      }
      for (auto& r : arrived) {
        accept(r.first, r.second);
        ++by_rank[0];
      }
      if (done && working == 0) break;

      int waiting = 0;
      MPI_Status status;
      check(MPI_Iprobe(MPI_ANY_SOURCE, tag_result, MPI_COMM_WORLD, &waiting, &status),
            "MPI_Iprobe");
      if (!waiting) {
        tick();
        // A blocking receive would spin on a core the leader's threads need.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        continue;
      }
      int count = 0;
      check(MPI_Get_count(&status, MPI_BYTE, &count), "MPI_Get_count");
      Buffer message(std::vector<unsigned char>(static_cast<std::size_t>(count)));
      check(MPI_Recv(message.bytes().data(), count, MPI_BYTE, status.MPI_SOURCE, tag_result,
                     MPI_COMM_WORLD, MPI_STATUS_IGNORE),
            "MPI_Recv");
      const auto unit = message.take<long long>();
      if (unit == failed) {
        if (failed_what.empty()) {
          failed_code = message.take<int>();
          failed_what = message.take_string();
        }
        stop.store(true);
      } else if (unit != ready) {
        accept(static_cast<std::size_t>(unit), message);
        ++by_rank[static_cast<std::size_t>(status.MPI_SOURCE)];
      }
      long long answer = no_more_units;
      if (!stop.load()) {
        const std::size_t u = next.fetch_add(1);
        if (u < units) answer = static_cast<long long>(u);
      }
      check(MPI_Send(&answer, 1, MPI_LONG_LONG, status.MPI_SOURCE, tag_unit, MPI_COMM_WORLD),
            "MPI_Send");
      if (answer == no_more_units) --working;
    }
  } catch (const std::exception& e) {
    // Results that cannot be taken in leave the ranks in no state to go on.
    abort(std::string("internal error while collecting results: ") + e.what(),
          static_cast<int>(ExitCode::internal));
  }
  own.join();
  if (own_error) std::rethrow_exception(own_error);
  if (!failed_what.empty()) throw Failure(static_cast<ExitCode>(failed_code), failed_what);
}

void Session::take_share(const Work& work) {
  Buffer message;
  message.put(ready);
  for (;;) {
    send_to_leader(message);
    long long unit = no_more_units;
    check(MPI_Recv(&unit, 1, MPI_LONG_LONG, 0, tag_unit, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
          "MPI_Recv");
    if (unit == no_more_units) return;
    message = Buffer();
    message.put(unit);
    try {
      work(static_cast<std::size_t>(unit), message);
    } catch (const Failure& f) {
      message = failure_message(rank_, static_cast<int>(f.code()), f.what());
    } catch (const std::bad_alloc&) {
      message = failure_message(rank_, static_cast<int>(ExitCode::internal), "out of memory");
    } catch (const std::exception& e) {
      message = failure_message(rank_, static_cast<int>(ExitCode::internal),
                                std::string("internal error: ") + e.what());
    }
  }
}

void Session::abort(const std::string& message, int code) {
  std::fprintf(stderr, "zonaris-map: rank %d: %s\n", rank_, message.c_str());
  std::fflush(stderr);
  if (initialised_) MPI_Abort(MPI_COMM_WORLD, code);
  std::_Exit(code);
}

}  // namespace zmap
