#!/usr/bin/env bash
# The permutation test under the free null: the same bytes on any thread
# count, p, p_fwer and q showing the simulated boundary, strata from a table
# or a coordinates file, its refusals, and Ctrl-C leaving no output (the
# concordance null, the default, is concordance.sh's).
#   significance.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

test=(--cells 25 --permutations 99 --seed 7 --null free)
# Every output but run.json byte for byte the same on one thread in one
# tile and on six threads in small ones.
run one-thread "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --threads 1 --tile 1000 --out "$work/t1"
run six-threads "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --threads 6 --tile 3 --out "$work/t6"
expect_files "$work/t1" systemic.csv systemic_boundaries.csv systemic_p.tif systemic_p_fwer.tif systemic_q.tif systemic_z.tif \
  systemic_noise_scaled.tif systemic.gpkg systemic.png null.png
for f in "$work"/t1/*; do
  [[ $(basename "$f") == run.json ]] && continue
  cmp -s "$f" "$work/t6/$(basename "$f")" || fail "$(basename "$f") differs between 1 and 6 threads"
done
[[ "$(head -1 "$work/t1/systemic.csv")" == "i,j,x,y,magnitude,angle,status,p,p_fwer,q,z,noise_scaled" ]] ||
  fail "tested CSV header: $(head -1 "$work/t1/systemic.csv")"
# z and noise_scaled (columns 11 and 12): z is a value exactly where the status is 0,
# noise_scaled nowhere else.
awk -F, 'NR > 1 && (($7 == 0) != ($11 != "NA") || ($7 != 0 && $12 != "NA")) { bad = 1 } END { exit bad }' \
  "$work/t1/systemic.csv" || fail "z or noise_scaled given where the status is not 0, or missing"
for member in '"m": 99,' '"seed": 7,' '"strata": null,' '"generator": "splitmix64-fisher-yates-v1",' '"global_p": 0.01,'; do
  grep -qF "$member" "$work/t1/run.json" || fail "run.json's permutations lack $member"
done
# The Monte Carlo error of the test, in run.json, is the summary's, and the
# global p at its floor 1/(m+1) is said to be a bound.
python3 -c 'import json, sys
mc = json.load(open(sys.argv[1]))["permutations"]["monte_carlo"]
ok = mc["jackknife_groups"] == 10 and 0 < mc["share_se"] < 0.1 and mc["cells_near_alpha"] >= 0
ok = ok and abs(mc["se_at_alpha"] - (0.05 * 0.95 / 99) ** 0.5) < 1e-12
q = sum(1 for line in open(sys.argv[2]).read().splitlines()[1:] if line.split(",")[9] not in ("", "NA") and float(line.split(",")[9]) < 0.05)
ok = ok and json.load(open(sys.argv[1]))["permutations"]["cells_q_below_alpha"] == q
sys.exit(not ok)' "$work/t1/run.json" "$work/t1/systemic.csv" || fail "run.json's monte_carlo: $(grep -A7 monte_carlo "$work/t1/run.json")"
"$program" "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --out "$work/summary" >"$work/summary.out" ||
  fail "summary run failed"
grep -qF "global p ≤ 0.01 (the floor 1/(m+1))" "$work/summary.out" || fail "summary: $(cat "$work/summary.out")"
grep -qE "cells with p_fwer < 0.05 \([0-9.]+%, Monte Carlo standard error [0-9.]+ points\), [0-9]+ with q < 0.05" \
  "$work/summary.out" || fail "summary lacks the Monte Carlo error: $(cat "$work/summary.out")"
# Boundary objects: the table, run.json's record and the summary agree; the
# largest object lies along the simulated contact x = 50 + 0.25 (y - 30) and
# beats every permutation's largest.
python3 -c 'import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1])))
b = json.load(open(sys.argv[2]))["boundaries"]
ok = b["cluster_z"] == 3 and b["objects"] == len(rows) > 0 and b["overlap"] == []
first = rows[0]
ok = ok and [int(r["id"]) for r in rows] == list(range(1, len(rows) + 1))
ok = ok and float(first["mass"]) == b["largest_mass"] and float(first["p"]) == b["largest_mass_p"] == 0.01
ok = ok and abs(float(first["x"]) - (50 + 0.25 * (float(first["y"]) - 30))) < 5
ok = ok and b["singletons"] == sum(1 for r in rows if r["cells"] == "1")
sys.exit(not ok)' "$work/t1/systemic_boundaries.csv" "$work/t1/run.json" ||
  fail "boundary objects: $(cat "$work/t1/systemic_boundaries.csv") $(grep -A8 '"boundaries"' "$work/t1/run.json")"
grep -qE "^  1: [0-9]+ cells, crest line [0-9.]+, largest z [0-9.]+, p ≤ 0.01$" "$work/summary.out" ||
  fail "summary lacks the boundary objects: $(cat "$work/summary.out")"
# --quiet keeps the summary out too.
"$program" "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --quiet --out "$work/quiet" \
  >"$work/quiet.out" || fail "quiet run failed"
[[ ! -s $work/quiet.out ]] || fail "--quiet still prints: $(cat "$work/quiet.out")"
# The GeoPackage's significant layer holds the groups of cells of both criteria.
python3 -c 'import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute("select distinct criterion from significant").fetchall()
sys.exit(sorted(r[0] for r in rows) != ["p_fwer", "q"])' "$work/t1/systemic.gpkg" ||
  fail "systemic.gpkg has no significant layer with both criteria"
# Tested cells have 0 < p <= 1 and q >= p; the rest have none. Near the
# simulated boundary most cells are significant, far from it few.
awk -F, 'NR > 1 {
    tested = $8 != "NA"
    if (tested != ($7 == 0)) bad = 1
    if (tested && !($8 > 0 && $8 <= 1 && $10 >= $8 && $9 >= $8)) bad = 1
    d = $3 - (50 + 0.25 * ($4 - 30)); if (d < 0) d = -d
    if (tested && d < 5) { near++; near_q += $10 < 0.05 }
    if (tested && d > 25) { far++; far_q += $10 < 0.05 }
  }
  END { printf "near the boundary %d of %d cells q < 0.05, far from it %d of %d\n", near_q, near, far_q, far
        exit bad || near_q < 0.8 * near || far_q > 0.15 * far }' "$work/t1/systemic.csv" ||
  fail "p, p_fwer and q do not show the simulated boundary"
# Strata: a column left out of the data; individuals are exchanged within it.
with_regions "$examples/codominant.csv" "$work/regions.csv"
run strata "$work/regions.csv" "${codo[@]}" "${test[@]}" --strata region --out "$work/strata"
grep -qF '"strata": "region",' "$work/strata/run.json" || fail "run.json does not name the strata"
cmp -s "$work/t1/systemic.csv" "$work/strata/systemic.csv" && fail "strata change no p"
# A genotype file takes its strata from the coordinates table, and tests
# exactly as the table holding the same individuals does.
with_regions "$examples/coordinates.csv" "$work/coordinates.csv"
run vcf-strata "$examples/codominant.vcf" --coordinates "$work/coordinates.csv" --bandwidth 10 "${test[@]}" \
  --strata region --out "$work/vcf-strata"
cmp -s "$work/strata/systemic.csv" "$work/vcf-strata/systemic.csv" || fail "VCF strata test otherwise than the table's"
# The adaptive kernel is tested too, with the same bytes on any thread count.
for t in 1 4; do
  run "adaptive-$t" "$examples/codominant.csv" --kind codominant --ignore id --neighbours 19 --cells 15 \
    --permutations 49 --null free --threads "$t" --out "$work/adaptive-$t" --picture none
done
cmp -s "$work/adaptive-1/systemic.csv" "$work/adaptive-4/systemic.csv" || fail "adaptive: 1 and 4 threads differ"
grep -q '"m": 49,' "$work/adaptive-1/run.json" || fail "adaptive: run.json lacks the test"
# A single-variable test: the columns go into that surface's table.
allele="$(first_allele)"
run allele "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --locus L1 --allele "$allele" --out "$work/allele"
head -1 "$work/allele/locus-L1-allele-$allele.csv" | grep -q ',p,p_fwer,q,z,noise_scaled$' || fail "single-variable CSV lacks p, p_fwer, q"
# Too few permutations for any significance: said, not refused.
run few "$examples/codominant.csv" "${codo[@]}" --cells 10 --permutations 9 --null free --out "$work/few"
grep -qF "no cell can be significant" "$work/few.err" || fail "no note on 9 permutations: $(cat "$work/few.err")"
printf 'x,y,t,g\n0,0,1,a\n1,0,2,\n0,1,3,b\n1,1,4,b\n' >"$work/gap.csv"
while IFS='|' read -r name code message args; do
  name="$(trim "$name")" code="$(trim "$code")" message="$(trim "$message")"
  [[ -z $name || $name == \#* ]] && continue
  read -ra extra <<<"$args"
  expect_error "$name" "$code" "$message" "${extra[@]}"
done <<CASES
# name             | code | message                                              | arguments
seed-alone         | 2    | --seed, --strata, --alpha, --null, --null-block-bp and --cluster-z apply to a permutation test | $examples/codominant.csv ${codo[*]} --seed 3
cluster-alone      | 2    | --cluster-z apply to a permutation test               | $examples/codominant.csv ${codo[*]} --cluster-z 2
bad-cluster-z      | 2    | --cluster-z must be a finite number                   | $examples/codominant.csv ${codo[*]} --permutations 9 --cluster-z inf
bad-alpha          | 2    | --alpha must be a number between 0 and 1              | $examples/codominant.csv ${codo[*]} --permutations 9 --alpha 1.5
negative-seed      | 2    | --seed must be a whole number from 0 to 18446744073709551615 | $examples/codominant.csv ${codo[*]} --permutations 9 --seed -1
strata-as-data     | 2    | --columns names the --strata column 'region'          | $work/regions.csv ${codo[*]} --permutations 9 --null free --strata region --columns L1,region
no-strata-column   | 3    | no column 'zone' for the permutation strata           | $examples/codominant.csv ${codo[*]} --permutations 9 --null free --strata zone
missing-stratum    | 3    | gap.csv:3: column 'g' (4): the stratum is missing     | $work/gap.csv --kind quantitative --bandwidth 1 --permutations 9 --null free --strata g
singleton-strata   | 3    | gives every individual a stratum of its own           | $examples/codominant.csv --kind codominant --bandwidth 10 --columns L1 --permutations 9 --null free --strata id
CASES
# Ctrl-C during the permutations stops the run and leaves no output.
env --default-signal=INT "$program" "$examples/codominant.csv" "${codo[@]}" --permutations 1000000 \
  --out "$work/interrupted" --quiet &
pid=$!
sleep 0.5
kill -INT "$pid"
wait "$pid"
code=$?
((code == 130)) || fail "SIGINT during the permutations: exit $code, expected 130"
[[ -z "$(ls -A "$work/interrupted" 2>/dev/null)" ]] || fail "SIGINT left $(ls -A "$work/interrupted")"

finish
