#!/usr/bin/env bash
# zonaris-map's memory, measured: bounded whatever the number of permutations.
#   memory_test.sh GROUP PROGRAM EXAMPLES_DIR
# GROUP is one of: permutations.
set -uo pipefail
group="$1"
program="$(realpath "$2")"
examples="$(realpath "$3")"
source "$(dirname "${BASH_SOURCE[0]}")/script_harness.sh"

# peak_kib NAME ARGS...: runs the program and prints its peak resident memory
# in KiB, failing the group if the run fails.
peak_kib() {
  local name="$1"; shift
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
    "$program" "$@" --quiet --out "$work/$name" 2>"$work/$name.err" ||
    fail "$name: $(cat "$work/$name.err")"
}

# Under a sanitizer freed memory waits in quarantine, so peaks say nothing.
sanitized=false
if grep -qaE '__(asan|tsan|msan)_init' "$program"; then sanitized=true; fi

case "$group" in
permutations)
  # A thousand times more permutations on a small map: the maxima are counted
  # as they come and the picture draws a fixed number of them, so the peak
  # moves by less than 10% (an array of the maxima alone would add 8 MB).
  wing=("$examples/quantitative.csv" --kind quantitative --ignore id --centre --bandwidth 10
    --crs none --trait wing --cells 8 --threads 2)
  few="$(peak_kib few "${wing[@]}" --permutations 1000)"
  many="$(peak_kib many "${wing[@]}" --permutations 1000000)"
  $sanitized || ((few > 0 && many * 10 < few * 11)) ||
    fail "peak memory: $few KiB with 10^3 permutations, $many KiB with 10^6"
  grep -q '"m": 1000000' "$work/many/run.json" || fail "run.json lacks the 10^6 permutations"
  ;;
*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac
finish
