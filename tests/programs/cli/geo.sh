#!/usr/bin/env bash
# Longitudes and latitudes projected, a study area reprojected, swapped or
# undeclared coordinates, and the raster and vector formats chosen.
#   geo.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The codominant sample stretched over a hemisphere in longitude and
# latitude (100 W to 80 E, 60 S to 58 N): projected to metres around its centre.
awk -F, -v OFS=, 'NR == 1 { $2 = "lon"; $3 = "lat"; print; next }
                  { $2 = -100 + 1.8 * $2; $3 = -60 + 2 * $3; print }' "$examples/codominant.csv" >"$work/hemisphere.csv"
lonlat=(--kind codominant --ignore id --x lon --y lat --lonlat)
run hemisphere "$work/hemisphere.csv" "${lonlat[@]}" --bandwidth 1500000 --units km --out "$work/hemi"
expect_files "$work/hemi" systemic_magnitude.tif systemic.gpkg systemic_ridges.geojson systemic.png
grep -qF '"method": "azimuthal equidistant"' "$work/hemi/run.json" || fail "hemisphere: not azimuthal equidistant"
grep -qE 'centred on lat -?[0-9.]+, lon -?[0-9.]+"' "$work/hemi/run.json" ||
  fail "hemisphere: the projection's name does not say which is the latitude"
grep -qF '"slope_unit": "km"' "$work/hemi/run.json" || fail "hemisphere: run.json lacks the slope unit"
grep -qF '"systemic_ridges.geojson"' "$work/hemi/run.json" || fail "hemisphere: run.json does not list the GeoJSON"
awk -F, 'NR > 1 { if ($3 > hi) hi = $3; if ($3 < lo) lo = $3 } END { exit !(hi - lo > 1.5e7) }' \
  "$work/hemi/systemic.csv" || fail "hemisphere: the grid does not span the hemisphere in metres"
# The same run in another process writes the same bytes.
run hemisphere-again "$work/hemisphere.csv" "${lonlat[@]}" --bandwidth 1500000 --units km --out "$work/hemi2"
for f in systemic_magnitude.tif systemic_status.tif systemic.gpkg systemic_ridges.geojson systemic.png; do
  cmp -s "$work/hemi/$f" "$work/hemi2/$f" || fail "hemisphere: $f differs between two runs"
done
# A study area in longitudes and latitudes (GeoJSON), reprojected to the
# samples' projection: the western half only, every cell east of 10 W outside.
cat >"$work/west.geojson" <<'JSON'
{"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {},
 "geometry": {"type": "Polygon", "coordinates": [[[-100, -60], [-10, -60], [-10, 58], [-100, 58], [-100, -60]]]}}]}
JSON
run west "$work/hemisphere.csv" "${lonlat[@]}" --bandwidth 1500000 --mask "$work/west.geojson" \
  --picture none --out "$work/west"
# Its western edge, the meridian 100 W, bulges to 9,000 km west of the
# centre at the equator: reprojected as a curve, not as a chord.
awk -F, 'NR > 1 { if ($3 > 0 && $7 != 1) east++; if ($3 < -8e6 && $7 != 1) west++ }
         END { exit !(east == 0 && west > 0) }' "$work/west/systemic.csv" ||
  fail "--mask west.geojson: cells east of the area computed, or none far west"
# Latitude and longitude given the wrong way round: refused, the swap named.
awk -F, -v OFS=, 'NR > 1 { t = $2; $2 = $3; $3 = t } { print }' "$work/hemisphere.csv" >"$work/swapped.csv"
expect_error swapped 2 "the columns look swapped" "$work/swapped.csv" "${lonlat[@]}" --bandwidth 1500000
expect_error geographic 2 "give --lonlat" "$examples/codominant.csv" "${codo[@]}" --crs EPSG:4326
expect_error units 2 "--units needs a coordinate reference system" "$examples/codominant.csv" "${codo[@]}" --units km
# Degrees-like planar coordinates: mapped, with a warning; none when declared.
run planar "$examples/codominant.csv" "${codo[@]}" --picture none --vectors none --out "$work/planar"
grep -qF "warning: every x lies within -180..180" "$work/planar.err" || fail "planar: no warning"
grep -qF "so the rasters and the GeoPackage carry none" "$work/planar.err" || fail "planar: no note of the missing CRS"
run declared "$examples/codominant.csv" "${codo[@]}" --crs none --picture none --out "$work/declared"
! grep -q "warning\|no coordinate reference system" "$work/declared.err" ||
  fail "--crs none: $(cat "$work/declared.err")"
# --raster and --vectors choose the files.
run formats "$examples/codominant.csv" "${codo[@]}" --crs EPSG:32633 --raster asc --vectors geojson \
  --picture none --out "$work/formats"
expect_files "$work/formats" systemic_magnitude.asc systemic_magnitude.prj systemic_ridges.geojson
[[ ! -e $work/formats/systemic_magnitude.tif && ! -e $work/formats/systemic.gpkg ]] ||
  fail "--raster asc --vectors geojson wrote a GeoTIFF or a GeoPackage"

finish
