#!/usr/bin/env bash
# Output folders that cannot take the run (a file, a dangling link, a path under a file, no
# permission, a read-only or full file system, names too long) are refused before computing.
#   folder.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Folders that cannot take the run are refused before anything is read.
echo text >"$work/a-file"
ln -s "$work/nowhere" "$work/dangling"
long="$(printf 'w%.0s' {1..5000})"
awk -F, -v OFS=, -v name="$long" 'NR == 1 { $4 = name } { print $1, $2, $3, $4 }' \
  "$examples/quantitative.csv" >"$work/long-name.csv"
while read -r name out message; do
  [[ -z $name || $name == \#* ]] && continue
  refused "$name" "$message" --out "$work/$out"
  # --estimate says the same.
  "$program" "$examples/codominant.csv" "${planar[@]}" --estimate --out "$work/$out" >/dev/null 2>"$work/$name-estimate.err"
  got=$?
  [[ $got == 5 ]] || fail "$name --estimate: exit $got, expected 5"
  grep -qF -- "$message" "$work/$name-estimate.err" || fail "$name --estimate: $(cat "$work/$name-estimate.err")"
done <<'CASES'
# name      --out, in the scratch folder   message
out-file    a-file                         a-file: not a directory but a file
dangling    dangling                       dangling: --out is a symbolic link to a place that does not exist
link-under  dangling/maps                  dangling is a symbolic link to a place that does not exist
under-file  a-file/maps                    a-file is a file, not a folder
CASES
[[ ! -e $work/nowhere ]] || fail "dangling: the link's target was created"
grep -qx text "$work/a-file" || fail "a-file was changed"
# A trait name that makes a file name too long, before the run computes.
timeout 30 "$program" "$work/long-name.csv" --kind quantitative --ignore id --trait "$long" --bandwidth 10 \
  --crs none --cells 200 --permutations 1000000 --threads 1 --quiet --out "$work/long" 2>"$work/long.err"
got=$?
[[ $got == 5 ]] || fail "long name: exit $got, expected 5"
grep -qF "characters): the file name is too long for the file system" "$work/long.err" ||
  fail "long name: $(cat "$work/long.err")"
(($(wc -c <"$work/long.err") < 1000)) || fail "long name: the message quotes the whole name"
# --estimate reports a folder that can take the run (its 8 maps and tables and report.html).
"$program" "$examples/codominant.csv" "${planar[@]}" --estimate --out "$work/est" >"$work/est.out" ||
  fail "estimate: the run failed"
grep -qF "output folder: $work/est, checked: it can take the run's 9 files" "$work/est.out" ||
  fail "estimate: $(cat "$work/est.out")"
[[ ! -e $work/est ]] || fail "estimate: created the folder"
# A read-only file system and one too small for the tables, in a mount
# namespace of their own (skipped where none can be made).
if unshare --mount true 2>/dev/null; then ns=(unshare --mount); else ns=(unshare --user --map-root-user --mount); fi
if "${ns[@]}" true 2>/dev/null; then
  mkdir -p "$work/mnt"
  "${ns[@]}" bash -c 'mount -t tmpfs -o ro tmpfs "$1" && shift && exec timeout 30 "$@"' _ "$work/mnt" \
    "$program" "$examples/codominant.csv" "${slow[@]}" --out "$work/mnt/maps" 2>"$work/ro.err"
  got=$?
  [[ $got == 5 ]] || fail "read-only: exit $got, expected 5"
  grep -qF "cannot create the folder in $work/mnt: Read-only file system" "$work/ro.err" ||
    fail "read-only: $(cat "$work/ro.err")"
  "${ns[@]}" bash -c 'mount -t tmpfs -o size=1m tmpfs "$1" && shift && exec timeout 30 "$@"' _ "$work/mnt" \
    "$program" "$examples/codominant.csv" "${planar[@]}" --cells 2000 --permutations 1000000 --threads 1 \
    --quiet --out "$work/mnt/maps" 2>"$work/full.err"
  got=$?
  [[ $got == 5 ]] || fail "small disk: exit $got, expected 5"
  grep -qE "maps: the outputs take at least [0-9]+ MiB, but only [01] MiB are free" "$work/full.err" ||
    fail "small disk: $(cat "$work/full.err")"
else
  echo "note: no mount namespace here; the read-only and small file system cases are skipped"
fi

finish
