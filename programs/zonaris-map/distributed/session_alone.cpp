// The session of a build without MPI: always alone. Started by mpirun, every
// copy would compute the whole map and write the same files, so each refuses.
#include <cstdio>
#include <cstdlib>

#include "distributed/launcher.hpp"
#include "distributed/session.hpp"
#include "errors.hpp"

namespace zmap {

Session::Session(int&, char**&) {
  if (!launched_by_mpi() || launched_processes() <= 1) return;
  if (launched_first()) {
    std::fprintf(stderr,
                 "zonaris-map: this zonaris-map was built without MPI (ZONARIS_MPI=OFF) and "
                 "cannot share a run between processes; run it without mpirun\n");
  }
  std::exit(static_cast<int>(ExitCode::usage));
}

Session::~Session() = default;

void Session::send_job(const Buffer&) {}

std::optional<Buffer> Session::next_job() { return std::nullopt; }

void Session::share_out(const char* job, std::size_t units, const Work& work, const Accept& accept,
                        const std::function<void()>& tick) {
  shares_.push_back({job, {static_cast<long long>(units)}});
  for (std::size_t u = 0; u < units; ++u) {
    Buffer result;
    work(u, result);
    accept(u, result);
    tick();
  }
}

void Session::take_share(const Work&) {}

void Session::abort(const std::string& message, int code) {
  std::fprintf(stderr, "zonaris-map: %s\n", message.c_str());
  std::exit(code);
}

}  // namespace zmap
