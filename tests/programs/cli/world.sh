#!/usr/bin/env bash
# Longitudes and latitudes in the pictures: every lon/lat map gets a
# graticule; samples that span the world are drawn on the Equal Earth
# projection with the distortion of the analysis's projection said, a title
# that wraps within the picture and a colour bar of the noise-scaled
# magnitude, which has no unit to show per km. Checked through the
# drawing record that report.html carries beside each map, on a simulated
# worldwide sample and, where R and adegenet are installed, on adegenet's
# H3N2 strains.
#   world.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# record DIR: the drawing record of DIR's systemic.png, from report.html.
record() {
  grep -o 'data-record="[^"]*"' "$1/report.html" | head -1 | sed -e 's/^data-record="//' \
    -e 's/"$//' -e 's/&quot;/"/g' -e 's/&amp;/\&/g'
}
# field RECORD NAME: one member of the record, as JSON text.
field() { python3 -c 'import json, sys; print(json.dumps(json.loads(sys.argv[1])[sys.argv[2]]))' "$1" "$2"; }

# 300 samples over every continent's latitudes and longitudes, 20 bands.
awk 'BEGIN { srand(11); printf "lon,lat"; for (b = 1; b <= 20; ++b) printf ",b%d", b; print "";
  for (k = 0; k < 300; ++k) { lon = -170 + 340 * rand(); lat = -55 + 125 * rand();
    printf "%.4f,%.4f", lon, lat;
    for (b = 1; b <= 20; ++b) printf ",%d", (rand() < 0.3 + 0.4 * (lon > 0)) ? 1 : 0; print "" } }' \
  >"$work/world.csv"
world=(--kind dominant --x lon --y lat --lonlat --bandwidth 1500000 --cells 60)
"$program" "$work/world.csv" "${world[@]}" --out "$work/world" --quiet 2>"$work/world.err" ||
  fail "worldwide run: $(cat "$work/world.err")"
grep -q "stretches those across that direction by up to [0-9]*% at the samples" "$work/world.err" ||
  fail "worldwide run: no note of the projection's distortion: $(cat "$work/world.err")"
r="$(record "$work/world")"
[[ $(field "$r" projection) == '"Equal Earth"' ]] || fail "worldwide: projection $(field "$r" projection)"
(($(field "$r" graticule_lines) >= 6)) || fail "worldwide: graticule $(field "$r" graticule_lines)"
[[ $(field "$r" note) == *"stretches distances by up to"* ]] || fail "worldwide: note $(field "$r" note)"
[[ $(field "$r" colour_bar) == '"noise-scaled magnitude"' ]] || fail "worldwide: colour bar $(field "$r" colour_bar)"
python3 -c 'import json, sys; r = json.loads(sys.argv[1]); sys.exit(r["title_width"] > r["title_room"])' "$r" ||
  fail "worldwide: the title runs past the picture: $r"
# The other outputs stay in the analysis's projection.
grep -q '"method": "azimuthal equidistant"' "$work/world/run.json" || fail "worldwide: run.json's method"

# A regional lon/lat sample keeps its projection and gets a graticule.
awk 'BEGIN { srand(12); print "lon,lat,b1,b2"; for (k = 0; k < 80; ++k) { lon = 8 + 10 * rand();
  printf "%.4f,%.4f,%d,%d\n", lon, 44 + 10 * rand(), (lon > 13), (rand() < 0.5) } }' >"$work/region.csv"
"$program" "$work/region.csv" --kind dominant --x lon --y lat --lonlat --bandwidth 100000 --cells 30 \
  --out "$work/region" --quiet 2>"$work/region.err" || fail "regional run: $(cat "$work/region.err")"
r="$(record "$work/region")"
[[ $(field "$r" projection) == '""' ]] || fail "regional: projection $(field "$r" projection)"
(($(field "$r" graticule_lines) >= 2)) || fail "regional: graticule $(field "$r" graticule_lines)"

# adegenet's 1,903 H3N2 strains, as allele presence (their ploidy is 1).
if command -v Rscript >/dev/null && Rscript -e 'library(adegenet)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(adegenet)); data(H3N2); tab <- H3N2@tab;
    p <- ifelse(tab > 0, 1, 0); colnames(p) <- make.names(colnames(tab), unique = TRUE);
    d <- data.frame(lon = H3N2@other$xy[, 1], lat = H3N2@other$xy[, 2], p);
    write.csv(d, commandArgs(TRUE)[1], row.names = FALSE, na = "")' "$work/h3n2.csv" ||
    fail "H3N2: the export from R failed"
  "$program" "$work/h3n2.csv" --kind dominant --x lon --y lat --lonlat --bandwidth 500000 --cells 60 \
    --out "$work/h3n2" --quiet 2>"$work/h3n2.err" || fail "H3N2: $(cat "$work/h3n2.err")"
  r="$(record "$work/h3n2")"
  [[ $(field "$r" projection) == '"Equal Earth"' ]] || fail "H3N2: projection $(field "$r" projection)"
  (($(field "$r" graticule_lines) >= 6)) || fail "H3N2: graticule $(field "$r" graticule_lines)"
  python3 -c 'import json, sys; r = json.loads(sys.argv[1]); sys.exit(r["title_width"] > r["title_room"] or len(r["title"]) < 2)' "$r" ||
    fail "H3N2: the title is not wrapped within the picture: $r"
  [[ $(field "$r" note) == *"stretches distances"* ]] || fail "H3N2: note $(field "$r" note)"
else
  echo "R with adegenet not installed: H3N2 left out" >&2
fi
finish
