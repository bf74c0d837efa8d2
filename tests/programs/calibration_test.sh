#!/usr/bin/env bash
# scripts/calibrate-nulls end to end, small: two seeds of strong drift and of
# no structure at 19 permutations, and the bundled sample. A regression guard
# of the harness, not the calibration itself: it must run, write its tables,
# refuse a landscape it does not know, and free permutation must still flag
# strong drift (global p at its floor 1/20 in both seeds); and its hook for
# boundary objects must read a made-up folder of them.
#   calibration_test.sh PROGRAM SIMULATOR
set -uo pipefail
group=calibration
program="$(realpath "$1")"
simulator="$(realpath "$2")"
harness="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/calibrate-nulls"
# shellcheck source-path=SCRIPTDIR source=script_harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/script_harness.sh"

# Debian's numpy and pandas belong to /usr/bin/python3, which need not be
# the first python3 on PATH.
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import numpy, pandas' 2>/dev/null; then python="$candidate" && break; fi
done
[[ -n $python ]] || { echo "skipped: no python3 with numpy and pandas"; exit 77; }

"$python" "$harness" --program "$program" --simulator "$simulator" --seeds 2 --landscapes strong-drift,none \
  --samples codominant --permutations 19 --jobs 2 --json "$work/runs.json" --markdown "$work/table.md" \
  >"$work/out" 2>"$work/err" || fail "the harness failed: $(cat "$work/err")"
[[ "$(grep -c '^\[[0-9]*/5\] free ' "$work/out")" == 5 ]] || fail "not one progress line per run: $(cat "$work/out")"
grep -qF '| strong drift (deme size 40, 400 generations) | 2 of 2 |' "$work/table.md" ||
  fail "the table lacks strong drift: $(cat "$work/table.md")"
# shellcheck disable=SC2016 # the backquotes are markdown
grep -qF '| `examples/codominant.csv` | 10 |' "$work/table.md" || fail "the table lacks the bundled sample"
grep -q '^PASS  positive control: free rejects strong-drift in 2 of 2' "$work/out" ||
  fail "free permutation no longer flags strong drift: $(cat "$work/out")"
"$python" - "$work/runs.json" <<'PY' || fail "runs.json: $(cat "$work/out")"
import json, sys
d = json.load(open(sys.argv[1]))
strong = [r for r in d["runs"] if r["landscape"] == "strong-drift"]
assert len(d["runs"]) == 4 and len(strong) == 2, d["runs"]
assert all(r["global_p"] == 0.05 for r in strong), strong
assert d["samples"][0]["crest_follows"], d["samples"]
PY

# The hook for boundary objects, on a made-up output folder: two objects, the
# larger a band along the line x = 80 of a 40 x 40 grid, listed second.
mkdir -p "$work/objects"
printf 'id,cells,mass,p\n2,4,1.2,0.6\n1,160,50.5,0.005\n' >"$work/objects/systemic_boundaries.csv"
cat >"$work/objects.geojson" <<'JSON'
{"type": "FeatureCollection", "features": [
 {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon",
  "coordinates": [[[72, 0], [88, 0], [88, 160], [72, 160], [72, 0]]]}},
 {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon",
  "coordinates": [[[10, 10], [20, 10], [20, 20], [10, 20], [10, 10]]]}}]}
JSON
ogr2ogr -f GPKG "$work/objects/systemic.gpkg" "$work/objects.geojson" -nln boundaries ||
  fail "ogr2ogr could not write the made-up objects"
"$python" - "$harness" "$work/objects" <<'PY' || fail "the boundary objects' hook"
import importlib.machinery, importlib.util, sys
import numpy as np, pandas as pd
loader = importlib.machinery.SourceFileLoader("harness", sys.argv[1])
harness = importlib.util.module_from_spec(importlib.util.spec_from_loader("harness", loader))
loader.exec_module(harness)
centres = np.arange(2.0, 160.0, 4.0)
cells = harness.Cells(pd.DataFrame([{"i": i, "j": j, "x": x, "y": y, "status": 0, "q": 0.5}
                                    for i, x in enumerate(centres) for j, y in enumerate(centres)]))
along = harness.boundary_objects(sys.argv[2], "systemic", harness.LineContact(1, 0, 80), cells, 15)
assert along == {"objects": 2, "largest_p": 0.005, "largest_follows": True, "smallest_p": 0.005}, along
across = harness.boundary_objects(sys.argv[2], "systemic", harness.LineContact(0, 1, 80), cells, 15)
assert across["largest_follows"] is False, across
PY

"$python" "$harness" --program "$program" --simulator "$simulator" --landscapes strong-drift,river \
  >"$work/refused.out" 2>"$work/refused.err" && fail "an unknown landscape was accepted"
grep -qF "calibrate-nulls: --landscapes 'river' is not one of strong-drift" "$work/refused.err" ||
  fail "the refusal does not name the landscape: $(cat "$work/refused.err")"
finish
