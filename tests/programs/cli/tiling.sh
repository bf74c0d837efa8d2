#!/usr/bin/env bash
# How the grid is cut into tiles and shared among threads changes no output.
#   tiling.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# One tile on one thread against small uneven tiles on many: every output
# file, the picture included, must be byte for byte the same.
for t in "1 30000" "7 3" "3 17"; do
  set -- $t
  run "tiles-$1-$2" "$examples/codominant.csv" "${codo[@]}" --threads "$1" --tile "$2" \
    --out "$work/t-$1-$2"
done
# run.json too, but for the options as given and the execution.
for d in t-1-30000 t-7-3 t-3-17; do
  run_json_outside "$work/$d/run.json" parameters >"$work/$d.manifest"
  rm "$work/$d/run.json"
done
for d in t-7-3 t-3-17; do
  for f in "$work"/t-1-30000/*; do
    cmp -s "$f" "$work/$d/$(basename "$f")" || fail "$d: $(basename "$f") differs from the one-tile run"
  done
  cmp -s "$work/t-1-30000.manifest" "$work/$d.manifest" || fail "$d: run.json differs from the one-tile run"
done

finish
