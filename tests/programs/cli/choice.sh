#!/usr/bin/env bash
# The bandwidth and the number of neighbours chosen by cross-validation and
# AICc: the interior minimum found and written, the same on any thread count,
# the end of the range and weak support said, and wrong combinations refused.
#   choice.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# member_value FILE OBJECT: the "value" of run.json's member OBJECT.
member_value() { sed -n "/^  \"$2\": {/,/^  }/s/^    \"value\": \(.*\),\$/\1/p" "$1"; }
# The bundled sample's score has an interior minimum; the search must find
# it, say so, and write every evaluated point ascending with the curve.
while read -r name option criterion leave_out column; do
  [[ -z $name || $name == \#* ]] && continue
  read -ra choose <<<"${option//_/ }"
  out="$work/$name"
  "$program" "$examples/codominant.csv" --kind codominant --ignore id "${choose[@]}" --cells 20 \
    --out "$out" >"$work/$name.out" 2>"$work/$name.err" || { fail "$name: $(cat "$work/$name.err")"; continue; }
  grep -q "chosen by $criterion" "$work/$name.out" || fail "$name: the choice is not printed: $(cat "$work/$name.out")"
  expect_files "$out" bandwidth.csv bandwidth.png systemic.csv
  [[ "$(head -1 "$out/bandwidth.csv")" == "$column,score,unsupported" ]] || fail "$name: header $(head -1 "$out/bandwidth.csv")"
  kernel=bandwidth other=neighbours
  [[ $column == neighbours ]] && kernel=neighbours other=bandwidth
  grep -q "^  \"$other\": null,\$" "$out/run.json" || fail "$name: run.json's $other is not null"
  grep -q "\"criterion\": \"$criterion\"" "$out/run.json" || fail "$name: run.json lacks the criterion $criterion"
  grep -q "\"leave_out\": $leave_out," "$out/run.json" || fail "$name: run.json's leave_out is not $leave_out"
  chosen="$(member_value "$out/run.json" "$kernel")"
  awk -F, -v chosen="$chosen" 'NR > 1 {
      if (n++ && $1 + 0 <= last) unordered = 1
      last = $1 + 0; if (n == 1) first = last
      if ($2 != "Inf" && (best == "" || $2 + 0 < best)) { best = $2 + 0; at = $1 + 0 }
    }
    END { exit !(!unordered && first < chosen && chosen < last && at == chosen) }' "$out/bandwidth.csv" ||
    fail "$name: $chosen is not the interior minimum of bandwidth.csv"
done <<'CASES'
# name       options                    criterion  leave_out     first column
cv           --bandwidth_cv             cv         "site"        bandwidth
individual   --bandwidth_cv_--cv-by_individual cv  "individual"  bandwidth
aicc         --bandwidth_aicc           aicc       null          bandwidth
adaptive     --neighbours_cv            cv         "site"        neighbours
CASES
grep -qF "not the core's 22 entry points" "$work/adaptive/run.json" || fail "adaptive: run.json does not say whose surfaces these are"
# The same choice and bytes on one thread and on seven.
run one-thread "$examples/codominant.csv" "${codo[@]/10/cv}" --cells 20 --threads 1 --out "$work/t1"
run seven-threads "$examples/codominant.csv" "${codo[@]/10/cv}" --cells 20 --threads 7 --tile 3 --out "$work/t7"
for f in bandwidth.csv bandwidth.png systemic.csv systemic.png; do
  cmp -s "$work/t1/$f" "$work/t7/$f" || fail "cv: $f differs between 1 and 7 threads"
done
# A linear trend is fitted best by the widest kernel: the search ends at
# the top of its range, and no bandwidth is passed off as the optimum.
awk 'BEGIN { print "x,y,t"; for (k = 0; k < 40; ++k) { x = (k * 37) % 41; y = (k * 53) % 43; print x "," y "," x + ((k * 7919) % 13) / 10 } }' \
  >"$work/trend.csv"
expect_error end-of-range 6 "lowest at the upper end of the searched bandwidth range, 1.581 to 58, so the optimum may lie above it and no bandwidth is chosen; give one with --bandwidth H" \
  "$work/trend.csv" --kind quantitative --bandwidth cv
# Scattered values whose score falls until the support rules stop it: the
# choice is made, with a warning in run.json and on stderr.
awk 'BEGIN { print "x,y,t"; for (k = 0; k < 60; ++k) print (k * 37) % 61 "," (k * 53) % 59 "," (k * 7919) % 101 / 10 }' \
  >"$work/scatter.csv"
run scatter "$work/scatter.csv" --kind quantitative --bandwidth cv --cells 10 --out "$work/scatter"
grep -q '"warning": "the next smaller bandwidth evaluated left some fits without enough local support' \
  "$work/scatter/run.json" || fail "scatter: no warning in run.json"
grep -qF "note: the next smaller bandwidth" "$work/scatter.err" || fail "scatter: no note: $(cat "$work/scatter.err")"
printf 'i,j,d1\n0,0,1\n' >"$work/dist.csv"
while IFS='|' read -r name message args; do
  name="$(trim "$name")" message="$(trim "$message")"
  [[ -z $name || $name == \#* ]] && continue
  read -ra extra <<<"$args"
  expect_error "$name" 2 "$message" "$examples/dominant.csv" --kind dominant --ignore id "${extra[@]}"
done <<CASES
# name              | message                                                     | options
distances-cv        | cannot be used with --distances: choosing a kernel needs    | --bandwidth cv --distances $work/dist.csv
distances-adaptive  | the adaptive kernel (--neighbours) runs on map distances    | --neighbours 5 --distances $work/dist.csv
two-kernels         | --bandwidth and --neighbours are two kernels                | --bandwidth 5 --neighbours 5
cv-by-given         | --cv-by applies to --bandwidth cv and --neighbours cv only  | --bandwidth 5 --cv-by site
cv-by-aicc          | --cv-by applies to --bandwidth cv and --neighbours cv only  | --bandwidth aicc --cv-by individual
few-neighbours      | --neighbours must be a whole number of 3 or more, cv or aicc | --neighbours 2
too-many-neighbours | --neighbours 500 is more than the 198 distinct sites        | --neighbours 500
not-a-criterion     | --bandwidth must be a positive number, cv or aicc           | --bandwidth gcv
estimate-choice     | --estimate cannot be combined with choosing the bandwidth   | --bandwidth cv --estimate
CASES
expect_error hint 2 "or cv (or aicc) to choose H by cross-validation" "$examples/dominant.csv" --kind dominant --ignore id

# The advisor: a flat curve (the bundled sample's cross-validation stays
# within 1% of its best from about 10 to 31) and a nearly global fit are
# said; a sharp minimum is not.
"$program" "$examples/codominant.csv" --kind codominant --ignore id --bandwidth cv --crs none \
  --out "$work/flat" --quiet 2>"$work/flat.err" || fail "flat curve: the run failed"
grep -q "score stays within 1% of its best from 10.35 to 30.85 (2.982 times): the data do not pick one bandwidth" \
  "$work/flat.err" || fail "flat curve: no note: $(cat "$work/flat.err")"
awk 'BEGIN { srand(5); print "x,y,t"; for (k = 0; k < 1500; ++k) { x = 100 * rand(); y = 100 * rand()
  printf "%.3f,%.3f,%.5f\n", x, y, sin(x / 6) + 4 * (rand() - 0.5) } }' >"$work/sharp.csv"
"$program" "$work/sharp.csv" --kind quantitative --bandwidth cv --crs none --out "$work/sharp" \
  --quiet 2>"$work/sharp.err" || fail "sharp curve: the run failed"
if grep -q "do not pick one\|nearly global" "$work/sharp.err"; then
  fail "sharp curve: a note where the curve picks its bandwidth: $(cat "$work/sharp.err")"
fi
if command -v Rscript >/dev/null && Rscript -e 'library(adegenet)' >/dev/null 2>&1; then
  Rscript -e 'suppressMessages(library(adegenet)); data(sim2pop);
    d <- genind2df(sim2pop, sep = "/", usepop = FALSE);
    d$x <- sim2pop@other$xy[, 1]; d$y <- sim2pop@other$xy[, 2];
    write.csv(d, commandArgs(TRUE)[1], row.names = FALSE)' "$work/sim2pop.csv" ||
    fail "sim2pop: the export from R failed"
  "$program" "$work/sim2pop.csv" --kind codominant --bandwidth cv --crs none --cells 30 \
    --out "$work/sim2pop" --quiet 2>"$work/sim2pop.err" || fail "sim2pop: $(cat "$work/sim2pop.err")"
  grep -q "the data do not pick one bandwidth" "$work/sim2pop.err" ||
    fail "sim2pop: no flat-curve note: $(cat "$work/sim2pop.err")"
  grep -q "the chosen fit is nearly global" "$work/sim2pop.err" ||
    fail "sim2pop: no nearly-global note: $(cat "$work/sim2pop.err")"
fi
finish
