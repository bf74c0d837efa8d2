#!/usr/bin/env bash
# The output folder shared by several runs, kept by its run.json: foreign
# files and a foreign run.json left alone, interrupted and killed runs
# leaving the previous set or repaired by the next run.
#   folders.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# only_files DIR FILE...: DIR holds exactly these files, run.json listing
# all but the foreign ones given after --.
only_files() {
  local dir="$1"; shift
  local want=() listed=() foreign=0 f
  for f in "$@"; do
    if [[ $f == -- ]]; then foreign=1; continue; fi
    want+=("$f")
    ((foreign)) || listed+=("$f")
  done
  local got; got="$(ls -A "$dir" | sort | tr '\n' ' ')"
  local expected; expected="$(printf '%s\n' "${want[@]}" run.json | sort | tr '\n' ' ')"
  [[ $got == "$expected" ]] || fail "$dir holds: $got; expected: $expected"
  for f in "${listed[@]}"; do
    grep -qF "\"$f\"" "$dir/run.json" || fail "$dir/run.json does not list $f"
  done
}
# What a run writes by default besides its pictures (report.html embeds those it drew).
default_files=(systemic.csv systemic_magnitude.tif systemic_angle.tif systemic_status.tif
  systemic_noise_scaled.tif systemic.gpkg report.html)
shared="$work/shared"
run first "$examples/codominant.csv" "${codo[@]}" --picture png,svg,pdf --out "$shared"
echo "my notes" >"$shared/notes.txt"
run second "$examples/codominant.csv" "${codo[@]}" --locus L1 --allele "$(first_allele)" --picture svg --out "$shared"
run third "$examples/codominant.csv" "${codo[@]}" --picture none --out "$shared"
only_files "$shared" "${default_files[@]}" -- notes.txt
# run.json is the same for the same run, but for the times.
cp "$shared/run.json" "$work/third.json"
run again "$examples/codominant.csv" "${codo[@]}" --picture none --out "$shared"
cmp -s <(run_json_outside "$work/third.json") <(run_json_outside "$shared/run.json") ||
  fail "run.json differs between two identical runs"
# A run.json that is not ours is neither replaced nor used to remove files.
mkdir -p "$work/foreign"
echo '{"made by": "someone else"}' >"$work/foreign/run.json"
echo old >"$work/foreign/systemic.svg"
"$program" "$examples/codominant.csv" "${codo[@]}" --out "$work/foreign" --quiet 2>"$work/foreign.err" ||
  fail "foreign run.json: the run failed"
grep -qF "run.json is left alone because it was not written by zonaris-map" "$work/foreign.err" ||
  fail "foreign run.json: no note: $(cat "$work/foreign.err")"
grep -qF "someone else" "$work/foreign/run.json" || fail "foreign run.json was replaced"
[[ -s $work/foreign/systemic.svg && -s $work/foreign/systemic.png ]] || fail "foreign run.json: files missing"
# An interrupt before the commit leaves the previous set and no temporary
# file; a run killed anywhere is repaired by the next run into the folder.
run before-interrupt "$examples/codominant.csv" "${codo[@]}" --picture none --out "$work/int"
"$program" "$examples/codominant.csv" "${codo[@]}" --cells 600 --threads 1 --picture png --out "$work/int" --quiet &
pid=$!
sleep 0.3
# SIGTERM: a background job of a script ignores SIGINT.
kill -TERM "$pid"
wait "$pid"
code=$?
if ((code == 143)); then
  only_files "$work/int" "${default_files[@]}"
elif ((code == 0)); then
  only_files "$work/int" "${default_files[@]}" systemic.png
else
  fail "interrupted run: exit $code, expected 143 (or 0 when it finished first)"
fi
for delay in 0.05 0.2 0.4; do
  "$program" "$examples/codominant.csv" "${codo[@]}" --cells 300 --picture png,svg --out "$work/killed" --quiet &
  pid=$!
  sleep "$delay"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  run "after-kill-$delay" "$examples/codominant.csv" "${codo[@]}" --picture none --out "$work/killed"
  only_files "$work/killed" "${default_files[@]}"
done

finish
