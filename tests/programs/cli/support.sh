#!/usr/bin/env bash
# Cells that rest on too little: marked unsupported with no value, counted
# and explained; the --support columns and rasters, and the user's thresholds.
#   support.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# cells DIR STATUS: how many cells of DIR/systemic.csv have that status.
cells() { awk -F, -v s="$2" 'NR > 1 && $7 == s { n++ } END { print n + 0 }' "$1/systemic.csv"; }
# The seeded fixtures whose cells rest on too little: each run must mark
# cells unsupported, give them no value and say so in one line.
while read -r name table args; do
  [[ -z $name || $name == \#* ]] && continue
  read -ra extra <<<"$args"
  "$program" "$fixtures/$table" "${extra[@]}" --out "$work/$name" --quiet 2>"$work/$name.err" ||
    { fail "$name: the run failed: $(cat "$work/$name.err")"; continue; }
  n="$(cells "$work/$name" 2)"
  ((n > 0)) || fail "$name: no cell is unsupported"
  grep -qF "note: $n of " "$work/$name.err" || fail "$name: no note of the $n unsupported cells: $(cat "$work/$name.err")"
  grep -qF -- "--min-support sets the thresholds" "$work/$name.err" || fail "$name: the note names no option"
  awk -F, 'NR > 1 && $7 == 2 && ($5 != "NA" || $6 != "NA") { bad = 1 } END { exit bad }' \
    "$work/$name/systemic.csv" || fail "$name: an unsupported cell has a value"
  grep -q '"unsupported": '"$n"',' "$work/$name/run.json" || fail "$name: run.json does not count $n unsupported cells"
done <<'CASES'
# name          table                 options
site-pooled     site_pooled.csv       --kind codominant --bandwidth 10
collinear       collinear.csv         --kind quantitative --bandwidth 10 --mask near:5
two             two_individuals.csv   --kind quantitative --bandwidth 10 --mask none
underflow       spread.csv            --kind quantitative --bandwidth 1e-300
far-cells       spread.csv            --kind quantitative --bandwidth 5 --mask none --grid-x 2000:2100:10 --grid-y 0:50:10
CASES
# No cell with a value: still a run (exit 0), but a warning that counts the
# cells by reason, and with --support the cells below each threshold.
run no-values "$fixtures/spread.csv" --kind quantitative --bandwidth 1e-300 --support \
  --picture none --out "$work/no-values"
grep -qE "warning: no cell has a value, so the maps show no colour scale: of [0-9]+ cells [0-9]+ are masked, [0-9]+ unsupported, 0 not finite and 0 failed" \
  "$work/no-values.err" || fail "no values: no warning: $(cat "$work/no-values.err")"
grep -qE "have no value \([0-9]+ with all weights 0\)" "$work/no-values.err" ||
  fail "no values: the unsupported cells are not counted by threshold: $(cat "$work/no-values.err")"
# A bandwidth wide enough for the 17 sites keeps at least 95% of the cells.
run wide "$fixtures/site_pooled.csv" --kind codominant --bandwidth 60 --out "$work/wide" --picture none
kept="$(cells "$work/wide" 0)" unsupported="$(cells "$work/wide" 2)"
((kept * 100 >= (kept + unsupported) * 95)) || fail "wide bandwidth: only $kept of $((kept + unsupported)) cells kept"
# The bundled examples are supported everywhere.
for kind in codominant dominant quantitative; do
  run "example-$kind" "$examples/$kind.csv" --kind "$kind" --ignore id --bandwidth 10 --out "$work/ex-$kind" --picture none
  (($(cells "$work/ex-$kind" 2) == 0)) || fail "example $kind: unsupported cells"
  ! grep -q unsupported "$work/example-$kind.err" || fail "example $kind: $(cat "$work/example-$kind.err")"
done
# --support: three more columns and three more rasters; the status raster
# holds every status, 1 outside the mask included.
run support "$fixtures/site_pooled.csv" --kind codominant --bandwidth 10 --support --out "$work/sup" --picture none --raster asc
expect_files "$work/sup" systemic_n_eff.asc systemic_sites_eff.asc systemic_rcond.asc
[[ "$(head -1 "$work/sup/systemic.csv")" == "i,j,x,y,magnitude,angle,status,n_eff,sites_eff,rcond,noise_scaled" ]] ||
  fail "--support: CSV header $(head -1 "$work/sup/systemic.csv")"
awk -F, 'NR > 1 && $7 == 2 && !($9 < 3 || $10 < 0.01) { bad = 1 } NR > 1 && $7 == 0 && !($9 >= 3 && $10 >= 0.01) { bad = 1 }
         END { exit bad }' "$work/sup/systemic.csv" || fail "--support: a status disagrees with the thresholds"
for s in 0 1 2; do
  grep -Eq "(^| )$s( |$)" "$work/sup/systemic_status.asc" || fail "the status raster lacks status $s"
done
# The thresholds are the user's; none keeps every cell whose weights are not all 0.
run none "$fixtures/two_individuals.csv" --kind quantitative --bandwidth 10 --mask none --min-support none \
  --out "$work/none" --picture none
(($(cells "$work/none" 2) == 0 && $(cells "$work/none" 0) > 0)) || fail "--min-support none still drops cells"
run custom "$fixtures/site_pooled.csv" --kind codominant --bandwidth 10 --min-support sites=1.5,rcond=0.001,neff=2 \
  --out "$work/custom" --picture none
(($(cells "$work/custom" 2) < $(cells "$work/site-pooled" 2))) || fail "looser thresholds do not keep more cells"
expect_error bad-threshold 2 "--min-support 'sites=x': the value of 'sites' must be a finite number >= 0" \
  "$fixtures/spread.csv" --kind quantitative --bandwidth 5 --min-support sites=x
expect_error unknown-threshold 2 "unknown key 'cond'" "$fixtures/spread.csv" --kind quantitative --bandwidth 5 \
  --min-support cond=1
# Values whose squares overflow within the local fit: not finite, said so.
printf 'x,y,t\n0,0,1.3e154\n1,0,-1.3e154\n0,1,1.3e154\n1,1,-1.3e154\n2,0,1.3e154\n2,2,-1.3e154\n' >"$work/huge.csv"
"$program" "$work/huge.csv" --kind quantitative --bandwidth 1 --mask none --min-support none \
  --out "$work/huge" --quiet 2>"$work/huge.err" || fail "not finite: the run failed"
(($(cells "$work/huge" 3) > 0)) || fail "not finite: no cell has status 3"
grep -qF "have a value that is not finite" "$work/huge.err" || fail "not finite: no note"

finish
