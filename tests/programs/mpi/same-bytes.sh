#!/usr/bin/env bash
# Runs on 2 to 4 ranks and several threads write the bytes of a one-process
# run, in every output file: the map in every format, with the bandwidth
# chosen by cross-validation and the permutation test, of a dominant locus,
# and with distances.
#   same-bytes.sh PROGRAM EXAMPLES_DIR MPIEXEC
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# run.json without what may differ between runs of the same map: its
# execution section and the --threads given, which these runs vary on purpose.
manifest_of_map() {
  run_json_outside "$1" | grep -v '^    "threads": '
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

compare codominant "4 2,3 1,2 3" "$examples/codominant.csv" "${codo[@]}" --support \
  --picture png,svg,pdf --raster tif,asc --vectors gpkg,geojson
# The bandwidth chosen by cross-validation and the free permutation test,
# its bands shared out, with the charts of both.
compare chosen-and-tested "4 2" "$examples/codominant.csv" --kind codominant --ignore id \
  --bandwidth cv --permutations 99 --null free --picture png,pdf
spread chosen-and-tested-4 kernel permutation
# The concordance null, which the leader runs whole.
compare concordance "4 2,2 3" "$examples/codominant.csv" "${codo[@]}" --permutations 99 \
  --null concordance --picture png
# The adaptive kernel's count chosen over the ranks, and the test within
# strata (which travel to every rank).
with_regions "$examples/codominant.csv" "$work/regions.csv"
compare neighbours-in-strata "3 1" "$work/regions.csv" --kind codominant --ignore id \
  --neighbours cv --permutations 19 --null free --strata region --picture png
spread neighbours-in-strata-3 kernel permutation
compare dominant-locus "3 2" "$examples/dominant.csv" --kind dominant --ignore id --locus M3 \
  --bandwidth 10 --cells 40 --picture png
# Each rank receives the distance columns of its cells only.
"$program" "$examples/codominant.csv" --kind codominant --ignore id --cells 30 --grid-only \
  --quiet --out "$work/grid" 2>"$work/grid.err"
write_distances "$examples/codominant.csv" "$work/grid/grid.csv" "$work/dist.csv"
compare distances "4 1" "$examples/codominant.csv" "${codo[@]}" --cells 30 \
  --distances "$work/dist.csv" --picture none

finish
