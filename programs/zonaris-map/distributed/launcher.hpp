// What a launcher of MPI jobs tells a process through its environment, read
// before MPI is initialised (or in a build without MPI at all).
#pragma once

namespace zmap {

// True when mpirun, srun --mpi=pmix or another PMI launcher started this
// process.
bool launched_by_mpi();

// The number of processes the launcher started, 1 when none did.
int launched_processes();

// The cores a process may compute on: the machine's, shared evenly among
// the processes the launcher started on it.
unsigned cores_per_process();

// True unless the launcher gave this process a rank other than 0.
bool launched_first();

}  // namespace zmap
