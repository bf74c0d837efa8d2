#!/usr/bin/env bash
# End-to-end tests of zonaris-map under hostile conditions: files in --out
# that are not its own, output folders that cannot take the run, and mask
# polygons that would admit the wrong cells. (The malformed genotype files
# are rows of readers_test.cpp's table.)
#   cli_reliability.sh GROUP PROGRAM EXAMPLES_DIR
# GROUP is one of: ownership, folder, masks.
set -uo pipefail
group="$1"
program="$(realpath "$2")"
examples="$(realpath "$3")"
source "$(dirname "${BASH_SOURCE[0]}")/script_harness.sh"

codo=(--kind codominant --ignore id --bandwidth 10 --crs none)
# A run that would compute for many minutes: a refusal within the timeout
# shows that the check came before the computing.
slow=(--kind codominant --ignore id --bandwidth 10 --crs none --cells 200 --permutations 1000000
  --threads 1 --quiet)

# refused NAME MESSAGE ARGS...: the slow run with ARGS stops with exit 5 and
# MESSAGE on stderr, well before it would have computed anything.
refused() {
  local name="$1" message="$2"; shift 2
  timeout 30 "$program" "$examples/codominant.csv" "${slow[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [[ $got == 5 ]] || fail "$name: exit $got, expected 5 (124: it computed instead of refusing)"
  grep -qF -- "$message" "$work/$name.err" || fail "$name: stderr lacks '$message': $(cat "$work/$name.err")"
}

# same_file NAME A B: A still holds what B holds.
same_file() { cmp -s "$2" "$3" || fail "$1: $2 was changed"; }

case "$group" in
ownership)
  # A file with an output's name that no run of ours wrote is refused,
  # untouched, unless --overwrite; the input itself is never replaced.
  mine="$work/mine"
  mkdir -p "$mine"
  echo "my picture" >"$mine/systemic.png"
  cp "$mine/systemic.png" "$work/systemic.png.orig"
  refused own-file "$mine/systemic.png: a file of that name is in the folder" --out "$mine"
  same_file own-file "$mine/systemic.png" "$work/systemic.png.orig"
  [[ ! -e $mine/run.json ]] || fail "own-file: the refused run wrote run.json"
  "$program" "$examples/codominant.csv" "${codo[@]}" --out "$mine" --overwrite --quiet 2>"$work/overwrite.err" ||
    fail "--overwrite: the run failed: $(cat "$work/overwrite.err")"
  ! cmp -s "$mine/systemic.png" "$work/systemic.png.orig" || fail "--overwrite: the file was not replaced"
  # Now listed by run.json, the file is ours to replace without --overwrite.
  "$program" "$examples/codominant.csv" "${codo[@]}" --out "$mine" --quiet 2>"$work/again.err" ||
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
  "$program" "$examples/codominant.csv" "${codo[@]}" --cells 30 --grid-only --out "$grid" --quiet ||
    fail "grid-only run failed"
  cp "$grid/grid.csv" "$work/grid.csv.orig"
  "$program" "$examples/codominant.csv" "${codo[@]}" --cells 30 --grid-only --mask "$grid/grid.csv" \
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
  ;;

folder)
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
    "$program" "$examples/codominant.csv" "${codo[@]}" --estimate --out "$work/$out" >/dev/null 2>"$work/$name-estimate.err"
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
  # --estimate reports a folder that can take the run (its 7 maps and tables and report.html).
  "$program" "$examples/codominant.csv" "${codo[@]}" --estimate --out "$work/est" >"$work/est.out" ||
    fail "estimate: the run failed"
  grep -qF "output folder: $work/est, checked: it can take the run's 8 files" "$work/est.out" ||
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
      "$program" "$examples/codominant.csv" "${codo[@]}" --cells 2000 --permutations 1000000 --threads 1 \
      --quiet --out "$work/mnt/maps" 2>"$work/full.err"
    got=$?
    [[ $got == 5 ]] || fail "small disk: exit $got, expected 5"
    grep -qE "maps: the outputs take at least [0-9]+ MiB, but only [01] MiB are free" "$work/full.err" ||
      fail "small disk: $(cat "$work/full.err")"
  else
    echo "note: no mount namespace here; the read-only and small file system cases are skipped"
  fi
  ;;

masks)
  # Polygon masks that would admit the wrong cells with exit 0.
  # polygon FILE CRS-MEMBER TYPE COORDINATES: a GeoJSON layer of one feature.
  polygon() {
    printf '{"type": "FeatureCollection", %s"features": [{"type": "Feature", "properties": {}, "geometry": {"type": "%s", "coordinates": %s}}]}\n' \
      "$2" "$3" "$4" >"$work/$1"
  }
  polygon infinite.geojson "" Polygon '[[[10, 10], [60, 10], [60, 1e999], [10, 60], [10, 10]]]'
  polygon bowtie.geojson "" Polygon '[[[10, 10], [90, 90], [90, 10], [10, 90], [10, 10]]]'
  polygon triangles.geojson "" MultiPolygon '[[[[10, 10], [50, 50], [10, 90], [10, 10]]], [[[90, 10], [50, 50], [90, 90], [90, 10]]]]'
  polygon mercator.geojson '"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}, ' \
    Polygon '[[[10, 10], [90, 10], [90, 90], [10, 90], [10, 10]]]'
  grid_only=(--kind codominant --ignore id --cells 40 --grid-only --quiet)
  # mask_run NAME CODE MASK ARGS...: a grid of the mask, with exit CODE.
  mask_run() {
    local name="$1" code="$2" mask="$3"; shift 3
    "$program" "$examples/codominant.csv" "${grid_only[@]}" --mask "$work/$mask" "$@" --out "$work/$name" \
      2>"$work/$name.err"
    local got=$?
    [[ $got == "$code" ]] || fail "$name: exit $got, expected $code: $(cat "$work/$name.err")"
  }
  admitted() { awk -F, 'NR > 1 && $5 == 1 { n++ } END { print n + 0 }' "$work/$1/grid.csv"; }
  mask_run infinite 3 infinite.geojson
  grep -qF "infinite.geojson, layer infinite, feature 1: vertex 3 (60, Inf) is not finite" "$work/infinite.err" ||
    fail "infinite vertex: $(cat "$work/infinite.err")"
  # A bow-tie is repaired, with a note, into its two triangles.
  mask_run bowtie 0 bowtie.geojson
  mask_run triangles 0 triangles.geojson
  grep -qF "bowtie.geojson, layer bowtie, feature 1: the polygon is not valid" "$work/bowtie.err" ||
    fail "bow-tie: no note: $(cat "$work/bowtie.err")"
  ! grep -qF "not valid" "$work/triangles.err" || fail "valid triangles: a note"
  ((bow = $(admitted bowtie), bow > 0 && bow == $(admitted triangles))) ||
    fail "bow-tie: $(admitted bowtie) cells admitted, the triangles $(admitted triangles)"
  # Under --crs none a mask in a CRS (GeoJSON's WGS 84 among them) is refused.
  for mask in mercator triangles; do
    mask_run "$mask-planar" 3 "$mask.geojson" --crs none
  done
  grep -qF "layer mercator: its polygons are in the CRS WGS 84 / Pseudo-Mercator, but --crs none" \
    "$work/mercator-planar.err" || fail "mercator under --crs none: $(cat "$work/mercator-planar.err")"
  grep -qF "in the CRS WGS 84, but --crs none" "$work/triangles-planar.err" ||
    fail "GeoJSON under --crs none: $(cat "$work/triangles-planar.err")"
  ;;

*)
  echo "unknown group: $group" >&2
  exit 2
  ;;
esac
finish
