#!/usr/bin/env bash
# Files in --out that are not this program's: a file with an output's name that no run.json of
# ours lists is refused before computing unless --overwrite, and an input is never replaced.
#   ownership.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A file with an output's name that no run of ours wrote is refused,
# untouched, unless --overwrite; the input itself is never replaced.
mine="$work/mine"
mkdir -p "$mine"
echo "my picture" >"$mine/systemic.png"
cp "$mine/systemic.png" "$work/systemic.png.orig"
refused own-file "$mine/systemic.png: a file of that name is in the folder" --out "$mine"
same_file own-file "$mine/systemic.png" "$work/systemic.png.orig"
[[ ! -e $mine/run.json ]] || fail "own-file: the refused run wrote run.json"
"$program" "$examples/codominant.csv" "${planar[@]}" --out "$mine" --overwrite --quiet 2>"$work/overwrite.err" ||
  fail "--overwrite: the run failed: $(cat "$work/overwrite.err")"
! cmp -s "$mine/systemic.png" "$work/systemic.png.orig" || fail "--overwrite: the file was not replaced"
# Now listed by run.json, the file is ours to replace without --overwrite.
"$program" "$examples/codominant.csv" "${planar[@]}" --out "$mine" --quiet 2>"$work/again.err" ||
  fail "after --overwrite: a second run was refused: $(cat "$work/again.err")"

# The input, under an output's name in --out.
inp="$work/inp"
mkdir -p "$inp"
cp "$examples/codominant.csv" "$inp/systemic.csv"
for extra in "" --overwrite; do
  timeout 30 "$program" "$inp/systemic.csv" "${slow[@]}" --out "$inp" $extra 2>"$work/input.err"
  got=$?
  [[ $got == 5 ]] || fail "input as output ${extra:-without --overwrite}: exit $got, expected 5"
  grep -qF "$inp/systemic.csv: an input of this run has that name" "$work/input.err" ||
    fail "input as output: $(cat "$work/input.err")"
  same_file "input as output" "$inp/systemic.csv" "$examples/codominant.csv"
done
# ... also when the previous run.json lists it (a grid.csv read back as the mask).
grid="$work/grid"
"$program" "$examples/codominant.csv" "${planar[@]}" --cells 30 --grid-only --out "$grid" --quiet ||
  fail "grid-only run failed"
cp "$grid/grid.csv" "$work/grid.csv.orig"
"$program" "$examples/codominant.csv" "${planar[@]}" --cells 30 --grid-only --mask "$grid/grid.csv" \
  --out "$grid" --overwrite --quiet 2>"$work/grid.err"
got=$?
[[ $got == 5 ]] || fail "listed input: exit $got, expected 5"
grep -qF "an input of this run has that name" "$work/grid.err" || fail "listed input: $(cat "$work/grid.err")"
same_file "listed input" "$grid/grid.csv" "$work/grid.csv.orig"

# A run.json that is not ours lists nothing: the files beside it are not ours either.
foreign="$work/foreign"
mkdir -p "$foreign"
echo '{"made by": "someone else"}' >"$foreign/run.json"
echo "my table" >"$foreign/systemic.csv"
cp "$foreign/run.json" "$work/run.json.orig"
refused foreign "$foreign/systemic.csv: a file of that name is in the folder" --out "$foreign"
same_file foreign "$foreign/run.json" "$work/run.json.orig"
grep -qx "my table" "$foreign/systemic.csv" || fail "foreign: systemic.csv was changed"

finish
