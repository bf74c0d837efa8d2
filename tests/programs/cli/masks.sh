#!/usr/bin/env bash
# Mask polygons that would admit the wrong cells: non-finite vertices, self-intersections, a CRS
# under --crs none.
#   masks.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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

finish
