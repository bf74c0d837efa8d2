#!/usr/bin/env bash
# An input error ends every rank with its code and message; a killed rank
# ends the job with an error and no output.
#   faults.sh PROGRAM EXAMPLES_DIR MPIEXEC
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# descendants PID: every process started under PID, children first.
descendants() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# killed_rank NAME ARGS...: rank 2 of four, killed while the run is under
# way, ends the job with an error that names it and leaves no output.
killed_rank() {
  local name="$1"; shift
  local out="$work/killed-$name" job victim="" child code
  ranks 4 "$@" --threads 1 --quiet --out "$out" >"$out.out" 2>&1 &
  job=$!
  for _ in $(seq 200); do
    for child in $(descendants "$job"); do
      if tr '\0' '\n' <"/proc/$child/environ" 2>/dev/null | grep -qx 'OMPI_COMM_WORLD_RANK=2'; then
        victim="$child"
      fi
    done
    [[ -n $victim ]] && break
    sleep 0.05
  done
  if [[ -z $victim ]]; then
    fail "killed rank in the $name job: rank 2 never started"
  else
    sleep 0.5
    kill -9 "$victim"
  fi
  wait "$job"
  code=$?
  ((code != 0)) || fail "killed rank in the $name job: the job succeeded"
  grep -q 'rank 2' "$out.out" || fail "killed rank in the $name job: no error names it: $(cat "$out.out")"
  if [[ -e $out ]] && [[ -n "$(ls -A "$out")" ]]; then fail "killed rank in the $name job: left output in $out"; fi
}

ranks 3 "$work/missing.csv" "${codo[@]}" --out "$work/missing" >"$work/missing.out" 2>&1
code=$?
((code == 3)) || fail "missing table: exit $code, expected 3"
count="$(grep -c 'missing.csv: cannot open' "$work/missing.out")"
((count == 1)) || fail "missing table: said $count times, expected once: $(cat "$work/missing.out")"
[[ ! -e "$work/missing" ]] || fail "missing table: left $work/missing"

# Runs long enough to be under way when one of their ranks is killed: in
# the map's job and in the permutation test's.
killed_rank map "$examples/codominant.csv" "${codo[@]}" --cells 1200
killed_rank permutation "$examples/codominant.csv" "${codo[@]}" --cells 150 --permutations 999 --null free

finish
