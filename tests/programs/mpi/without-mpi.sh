#!/usr/bin/env bash
# A build without MPI, started as one of several ranks (the launcher's
# environment set by hand; MPIEXEC unused), refuses.
#   without-mpi.sh PROGRAM EXAMPLES_DIR MPIEXEC
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

for rank in 0 1; do
  OMPI_COMM_WORLD_SIZE=2 OMPI_COMM_WORLD_RANK=$rank "$program" "$examples/codominant.csv" \
    "${codo[@]}" --out "$work/refused" >"$work/refused-$rank.out" 2>&1
  code=$?
  ((code == 2)) || fail "rank $rank without MPI: exit $code, expected 2"
done
grep -q 'built without MPI' "$work/refused-0.out" || fail "rank 0 gave no reason: $(cat "$work/refused-0.out")"
[[ ! -s "$work/refused-1.out" ]] || fail "rank 1 spoke: $(cat "$work/refused-1.out")"
[[ ! -e "$work/refused" ]] || fail "a refused run left $work/refused"

finish
