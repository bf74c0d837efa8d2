#!/usr/bin/env bash
# zonaris-map under mpirun on the bundled sample data.
#   mpi_test.sh GROUP PROGRAM EXAMPLES_DIR MPIEXEC
# GROUP is one of:
#   same-bytes  runs on 2 to 4 ranks and several threads write the bytes of a
#               one-process run, in every output file: the map in every
#               format, with the bandwidth chosen by cross-validation and the
#               permutation test, of a dominant locus, and with distances
#   faults      an input error ends every rank with its code and message; a
#               killed rank ends the job with an error and no output
#   without-mpi a build without MPI, started as one of several ranks (the
#               launcher's environment set by hand; MPIEXEC unused), refuses
set -uo pipefail
group="$1"
program="$(realpath "$2")"
examples="$(realpath "$3")"
mpiexec="$4"
source "$(dirname "${BASH_SOURCE[0]}")/script_harness.sh"

# ranks N ARGS...: the program on N ranks.
ranks() {
  local n="$1"; shift
  "$mpiexec" --oversubscribe --allow-run-as-root -np "$n" "$program" "$@"
}

# run.json without what may differ between runs of the same map: its
# execution section and the --threads given, which these runs vary on purpose.
manifest_of_map() {
  awk '/^  "execution": \{/ { skip = 1 } skip && /^  \}/ { skip = 0; next } !skip' "$1" |
    grep -v '^    "threads": '
}

# same_folders A B: every file of A, byte for byte in B (run.json outside
# what manifest_of_map leaves out), and no other file.
same_folders() {
  local a="$1" b="$2" f name
  [[ "$(ls "$a")" == "$(ls "$b")" ]] || fail "$b holds other files than $a: $(ls "$b")"
  for f in "$a"/*; do
    name="$(basename "$f")"
    if [[ $name == run.json ]]; then
      cmp -s <(manifest_of_map "$f") <(manifest_of_map "$b/$name") ||
        fail "$b/run.json differs from the one-process run: $(diff <(manifest_of_map "$f") <(manifest_of_map "$b/$name"))"
    else
      cmp -s "$f" "$b/$name" || fail "$b/$name differs from the one-process run"
    fi
  done
}

# compare NAME SHAPES ARGS...: one process on one thread, then for each
# "RANKS THREADS" of SHAPES (comma-separated) that many ranks with that many
# threads each, on the same arguments; each run from its own folder, so that
# --out is the same relative path in all.
compare() {
  local name="$1" shapes="$2"; shift 2
  mkdir -p "$work/$name-alone"
  (cd "$work/$name-alone" && "$program" "$@" --threads 1 --quiet --out map) 2>"$work/$name.err" ||
    { fail "$name: one process failed: $(cat "$work/$name.err")"; return; }
  local n t n_t n_ts
  IFS=, read -ra n_ts <<<"$shapes"
  for n_t in "${n_ts[@]}"; do
    read -r n t <<<"$n_t"
    mkdir -p "$work/$name-$n"
    (cd "$work/$name-$n" && ranks "$n" "$@" --threads "$t" --quiet --out map) \
      2>"$work/$name-$n.err" || { fail "$name: $n ranks failed: $(cat "$work/$name-$n.err")"; continue; }
    same_folders "$work/$name-alone/map" "$work/$name-$n/map"
  done
}

# spread NAME-RANKS JOB...: in the run.json of that run of compare, each JOB's
# units were computed on ranks other than 0 too, so the job really was
# shared out and not computed by the leader alone.
spread() {
  local name="$1" job others; shift
  local manifest="$work/$name/map/run.json"
  for job in "$@"; do
    others="$(awk -v job="\"$job\": [" 'index($0, job) { inside = 1; rank = 0; next }
                 inside && /\]/ { exit } inside { if (rank++ > 0) sum += $1 } END { print sum + 0 }' \
                "$manifest")"
    ((others > 0)) || fail "$name: no rank but 0 computed a unit of the $job job: $(cat "$manifest")"
  done
}

descendants() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

codo=(--kind codominant --ignore id --bandwidth 10)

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

case "$group" in
same-bytes)
  compare codominant "4 2,3 1,2 3" "$examples/codominant.csv" "${codo[@]}" --support \
    --picture png,svg,pdf --raster tif,asc --vectors gpkg,geojson
  # The bandwidth chosen by cross-validation and the permutation test, with
  # the charts of both.
  compare chosen-and-tested "4 2" "$examples/codominant.csv" --kind codominant --ignore id \
    --bandwidth cv --permutations 99 --picture png,pdf
  spread chosen-and-tested-4 kernel permutation
  # The adaptive kernel's count chosen over the ranks, and the test within
  # strata (which travel to every rank).
  awk -F, -v OFS=, 'NR == 1 { print $0, "region"; next } { print $0, ($2 < 50 ? "west" : "east") }' \
    "$examples/codominant.csv" >"$work/regions.csv"
  compare neighbours-in-strata "3 1" "$work/regions.csv" --kind codominant --ignore id \
    --neighbours cv --permutations 19 --strata region --picture png
  spread neighbours-in-strata-3 kernel permutation
  compare dominant-locus "3 2" "$examples/dominant.csv" --kind dominant --ignore id --locus M3 \
    --bandwidth 10 --cells 40 --picture png
  # Each rank receives the distance columns of its cells only.
  "$program" "$examples/codominant.csv" --kind codominant --ignore id --cells 30 --grid-only \
    --quiet --out "$work/grid" 2>"$work/grid.err"
  awk -F, 'NR == FNR { if (FNR > 1) { sx[++n] = $2; sy[n] = $3 } next }
           FNR == 1 { printf "i,j"; for (k = 1; k <= n; ++k) printf ",d%d", k; print ""; next }
           $5 == 1 { printf "%s,%s", $1, $2
                     for (k = 1; k <= n; ++k) printf ",%.6f", sqrt(($3 - sx[k])^2 + ($4 - sy[k])^2)
                     print "" }' "$examples/codominant.csv" "$work/grid/grid.csv" >"$work/dist.csv"
  compare distances "4 1" "$examples/codominant.csv" "${codo[@]}" --cells 30 \
    --distances "$work/dist.csv" --picture none
  ;;
faults)
  ranks 3 "$work/missing.csv" "${codo[@]}" --out "$work/missing" >"$work/missing.out" 2>&1
  code=$?
  ((code == 3)) || fail "missing table: exit $code, expected 3"
  count="$(grep -c 'missing.csv: cannot open' "$work/missing.out")"
  ((count == 1)) || fail "missing table: said $count times, expected once: $(cat "$work/missing.out")"
  [[ ! -e "$work/missing" ]] || fail "missing table: left $work/missing"

  # Runs long enough to be under way when one of their ranks is killed: in
  # the map's job and in the permutation test's.
  killed_rank map "$examples/codominant.csv" "${codo[@]}" --cells 1200
  killed_rank permutation "$examples/codominant.csv" "${codo[@]}" --cells 150 --permutations 999
  ;;
without-mpi)
  for rank in 0 1; do
    OMPI_COMM_WORLD_SIZE=2 OMPI_COMM_WORLD_RANK=$rank "$program" "$examples/codominant.csv" \
      "${codo[@]}" --out "$work/refused" >"$work/refused-$rank.out" 2>&1
    code=$?
    ((code == 2)) || fail "rank $rank without MPI: exit $code, expected 2"
  done
  grep -q 'built without MPI' "$work/refused-0.out" || fail "rank 0 gave no reason: $(cat "$work/refused-0.out")"
  [[ ! -s "$work/refused-1.out" ]] || fail "rank 1 spoke: $(cat "$work/refused-1.out")"
  [[ ! -e "$work/refused" ]] || fail "a refused run left $work/refused"
  ;;
*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac

finish
