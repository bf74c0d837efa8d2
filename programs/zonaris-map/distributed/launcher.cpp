/*
 * Answers questions about the launcher and the cores from environment variables and the CPU
 * affinity, without any MPI call. Each launcher query takes the first variable that is set and
 * falls back to the answer for a lone process. The core counts build on each other: a process's
 * share is capped by its affinity, and the note on threads measures against that same cap.
 */
#include "distributed/launcher.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zmap {

namespace {

// Open MPI's mpirun, then PMIx and PMI-2 launchers.
const char* first_set(const char* open_mpi, const char* pmix, const char* pmi) {
  for (const char* name : {open_mpi, pmix, pmi}) {
    // A variable set to an empty string still counts as found; only an absent one passes the
    // search on to the next name.
    if (const char* value = std::getenv(name)) return value;
  }
  return nullptr;
}

}  // namespace

bool launched_by_mpi() {
  return first_set("OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK") != nullptr;
}

int launched_processes() {
  const char* size = first_set("OMPI_COMM_WORLD_SIZE", "PMIX_SIZE", "PMI_SIZE");
  return size != nullptr ? std::atoi(size) : 1;
}

unsigned cores_allowed() {
  // The standard library may return 0 when it cannot tell the number of cores.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::min(cores, std::max(1u, static_cast<unsigned>(CPU_COUNT(&set))));
  }
#endif
  return cores;
}

int processes_on_this_machine() {
  const char* here = first_set("OMPI_COMM_WORLD_LOCAL_SIZE", "PMIX_LOCAL_SIZE", "MPI_LOCALNRANKS");
  return here != nullptr ? std::max(1, std::atoi(here)) : 1;
}

unsigned cores_per_process() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int processes = processes_on_this_machine();
  // The division rounds down: 16 cores among 3 processes give 5 each, and 4 cores among 8 give 1
  // rather than 0.
  const unsigned share =
      processes > 1 ? std::max(1u, cores / static_cast<unsigned>(processes)) : cores;
  // A launcher that binds each process to some cores has already shared them.
  return std::min(share, cores_allowed());
}

void note_threads_beyond_cores(int rank, unsigned threads) {
  // Once per process, however many jobs the run shares out.
  static bool noted = false;
  const unsigned allowed = cores_allowed();
  // A job within the limit leaves the flag unset, so a later job with more threads can still be
  // noted.
  if (threads <= allowed || noted) return;
  noted = true;
  std::fprintf(stderr,
               "zonaris-map: note: rank %d computes on %u threads but may run on %u core%s; "
               "mpirun binds ranks to cores: pass it --bind-to none, or --map-by slot:PE=%u\n",
               rank, threads, allowed, allowed == 1 ? "" : "s", threads);
}

bool launched_first() {
  const char* rank = first_set("OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK");
  return rank == nullptr || std::strcmp(rank, "0") == 0;
}

}  // namespace zmap
