// What a launcher of MPI jobs tells a process through its environment, read
// before MPI is initialised (or in a build without MPI at all).
#pragma once

namespace zmap {

// True when mpirun, srun --mpi=pmix or another PMI launcher started this
// process.
bool launched_by_mpi();

// The number of processes the launcher started, 1 when none did.
int launched_processes();

// The processes the launcher started on this machine, 1 when none did.
int processes_on_this_machine();

// The cores this process may run on (its CPU affinity, which a launcher
// binding processes to cores narrows).
unsigned cores_allowed();

// The threads for --threads 0: the machine's cores shared evenly among the
// processes the launcher started on it, and no more than cores_allowed().
unsigned cores_per_process();

// True unless the launcher gave this process a rank other than 0.
bool launched_first();

// Says on stderr when rank `rank` is to compute on more threads than it has
// cores: mpirun binds each rank to a single core when it starts two ranks or
// fewer, and the rank's threads then take turns on that core. Said once.
void note_threads_beyond_cores(int rank, unsigned threads);

}  // namespace zmap
