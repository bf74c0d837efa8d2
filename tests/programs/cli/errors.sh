#!/usr/bin/env bash
# Bad options and bad tables: each refused with its exit code and a message
# that names the input, leaving no output; and every example of --help runs
# as printed.
#   errors.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

table="$examples/quantitative.csv"
q=(--kind quantitative --ignore id)
printf 'x,y,t\n0,0,1\n1,0,2\n0,1,abc\n' >"$work/bad-value.csv"
printf 'x,y,t\n0,0,1\n1,0,2,3\n0,1,4\n' >"$work/extra-field.csv"
printf 'x,y,t\n0,0,1\n1,nan,2\n0,1,3\n' >"$work/nan.csv"
printf 'x,y,t\n0,0,1\n1,Inf,2\n0,1,3\n' >"$work/inf.csv"
printf 'x,y,t,u\n0,0,1,5\n1,0,-1,6\n0,1,2,7\n1,1,3,8\n' >"$work/minus-one.csv"
printf 'x,y,t\n0,0,1\n1,1,2\n2,2,3\n' >"$work/line.csv"
printf 'x,y,A,B,C\n0,0,1,2,1\n1,0,1,1,2\n0,1,2,2,1\n' >"$work/odd.csv"
printf 'i,j,d1\n0,0,1\n' >"$work/short-dist.csv"
: >"$work/a-file"
expect_error no-bandwidth 2 "median distance to the nearest neighbour" "$table" "${q[@]}"
expect_error bad-bandwidth 2 "--bandwidth must be a positive number" "$table" "${q[@]}" --bandwidth -3
expect_error unknown-kind 2 "qualitative not in" "$table" --kind qualitative --bandwidth 5
expect_error no-table 3 "nosuch.csv: cannot open" "$work/nosuch.csv" "${q[@]}" --bandwidth 5
expect_error bad-value 3 "bad-value.csv:4: column 't' (3): 'abc' is not a number" \
  "$work/bad-value.csv" --kind quantitative --bandwidth 5
expect_error extra-field 3 "extra-field.csv:3: 4 fields where the header has 3" \
  "$work/extra-field.csv" --kind quantitative --bandwidth 5
expect_error missing-column 3 "no column 'lon' for the x coordinates" "$table" "${q[@]}" --x lon --bandwidth 5
expect_error unknown-data-column 3 "no column 'size' for data" "$table" --kind quantitative \
  --columns wing,size --bandwidth 5
expect_error nan-coordinate 3 "nan.csv:3: column 'y' (2): coordinate 'nan' is not finite" \
  "$work/nan.csv" --kind quantitative --bandwidth 5
expect_error inf-coordinate 3 "coordinate 'Inf' is not finite" "$work/inf.csv" --kind quantitative --bandwidth 5
expect_error minus-one 3 "minus-one.csv:3: column 't' (3): trait 1 holds the value -1" \
  "$work/minus-one.csv" --kind quantitative --bandwidth 5 --mask none
expect_error not-a-score 3 "dominant score '20.40' is not 0, 1, empty or NA" "$table" "${q[@]/quantitative/dominant}" --bandwidth 5
expect_error odd-columns 3 "odd number" "$work/odd.csv" --kind codominant --genotypes split --bandwidth 5
expect_error trait-range 2 "--trait 9 is out of range: the table has 3 traits" "$table" "${q[@]}" \
  --trait 9 --bandwidth 5
expect_error trait-name 2 "no trait of that name" "$table" "${q[@]}" --trait size --bandwidth 5
expect_error locus-range 2 "--locus 0 is out of range" "$examples/dominant.csv" --kind dominant \
  --ignore id --locus 0 --bandwidth 5
expect_error no-allele 2 "is not an allele of locus L2" "$examples/codominant.csv" "${codo[@]}" \
  --locus L2 --allele 999
expect_error allele-needs-locus 2 "--allele needs --locus" "$examples/codominant.csv" "${codo[@]}" --allele 100
expect_error trait-on-markers 2 "--trait selects a quantitative trait" "$examples/dominant.csv" \
  --kind dominant --ignore id --trait 1 --bandwidth 5
expect_error quantitative-distances 2 "no distance-based analysis of quantitative traits" "$table" \
  "${q[@]}" --bandwidth 5 --distances "$work/short-dist.csv"
expect_error short-distances 3 "1 distance columns, but the sample table has 198 individuals" \
  "$examples/dominant.csv" --kind dominant --ignore id --bandwidth 5 --distances "$work/short-dist.csv"
expect_error bad-mask 2 "neither none, hull, near:D nor an existing file" "$table" "${q[@]}" \
  --bandwidth 5 --mask circle
expect_error negative-near 2 "must be a positive number" "$table" "${q[@]}" --bandwidth 5 --mask near:-1
expect_error empty-mask 4 "admits no cell" "$table" "${q[@]}" --bandwidth 5 --mask near:0.0001 --cells 5
expect_error collinear 4 "lie on one line" "$work/line.csv" --kind quantitative --bandwidth 5
expect_error half-grid 2 "--grid-x and --grid-y go together" "$table" "${q[@]}" --bandwidth 5 --grid-x 0,1,2
expect_error bad-grid 2 "--grid-y '0:ten:1'" "$table" "${q[@]}" --bandwidth 5 --grid-x 0,1 --grid-y 0:ten:1
expect_error repeated-grid 2 "--grid-x '5,5,5': the position 5 is given more than once" "$table" "${q[@]}" \
  --bandwidth 5 --grid-x 5,5,5 --grid-y 0,1
"$program" "$table" "${q[@]}" --bandwidth 5 --out "$work/a-file" 2>"$work/a-file.err"
code=$?
[[ $code == 5 ]] || fail "out-is-file: exit $code, expected 5"
grep -qF "a-file: not a directory" "$work/a-file.err" || fail "out-is-file: $(cat "$work/a-file.err")"
# -1 is accepted once the user says it means missing.
run minus-one-accepted "$work/minus-one.csv" --kind quantitative --bandwidth 5 --mask none \
  --minus-one-as-missing --out "$work/m1" --picture none
printf 'x;y;t\n0;0;1\n1;0;2\n0;1;3\n' >"$work/semicolon.csv"
printf 'x\ty\tt\n0\t0\t1\n1\t0\t2\n0\t1\t3\n' >"$work/tabs.csv"
printf 'x,y,t\n0,0,1\n1,0,2\n0,1,\0003\n' >"$work/nul.csv"
printf 'x,y,t\n2,5,1\n2,5,2\n2,5,3\n' >"$work/one-point.csv"
printf 'x,y,t\n0,0,1\n1,0,1e200\n0,1,3\n' >"$work/huge-value.csv"
printf 'x,y,t\n0,0,1\n-2e154,0,2\n0,1,3\n' >"$work/huge-coordinate.csv"
awk 'BEGIN { print "x,y,t"; for (s = 0; s < 6; ++s) for (k = 0; k < 4; ++k) print (s % 3) * 10 "," int(s / 3) * 10 "," k }' \
  >"$work/pooled.csv"
expect_error semicolon-table 3 "pass --separator ';'" "$work/semicolon.csv" --kind quantitative --bandwidth 5
expect_error tab-table 3 "pass --separator tab" "$work/tabs.csv" --kind quantitative --bandwidth 5
expect_error nul-byte 3 "nul.csv:4: a NUL byte" "$work/nul.csv" --kind quantitative --bandwidth 5
expect_error ignore-coordinate 2 "--ignore names the coordinate column 'y'" "$table" "${q[@]}" --ignore id,y \
  --bandwidth 5
expect_error one-point 4 "the samples all lie at one point (2, 5), so they span no area to grid; give --margin" \
  "$work/one-point.csv" --kind quantitative --bandwidth 5
expect_error one-point-margin-0 4 "and --margin is 0" "$work/one-point.csv" --kind quantitative \
  --bandwidth 5 --margin 0
expect_error huge-value 3 "huge-value.csv:3: column 't' (3): value '1e200' is too large: its square overflows" \
  "$work/huge-value.csv" --kind quantitative --bandwidth 5
expect_error huge-coordinate 3 "huge-coordinate.csv:3: column 'x' (1): coordinate '-2e154' is too large" \
  "$work/huge-coordinate.csv" --kind quantitative --bandwidth 5
expect_error pooled-hint 2 "they lie at 6 distinct sites with 4 individuals each, and the median distance from a site to the nearest other site is 10" \
  "$work/pooled.csv" --kind quantitative
# The wrong --kind: dominant scores are no codominant genotypes.
expect_error dominant-as-codominant 3 "are not named as the two alleles of one locus" \
  "$examples/dominant.csv" --kind codominant --ignore id --bandwidth 10
expect_error dominant-as-split 3 "two loci cannot share a name" \
  "$examples/dominant.csv" --kind codominant --genotypes split --ignore id --bandwidth 10
expect_error locus-name 2 "no locus of that name; the loci are L1" "$examples/codominant.csv" \
  "${codo[@]}" --locus L99 --allele 1
# Every example of --help runs as printed, from the project's folder, and
# without a warning (the bundled samples' CRS is declared).
"$program" --help >"$work/help.out" || fail "--help exits non-zero"
mkdir -p "$work/project" && ln -s "$examples" "$work/project/examples"
examples_run=0
while IFS= read -r example; do
  [[ -n $example ]] || continue
  examples_run=$((examples_run + 1))
  (cd "$work/project" && eval "\"\$program\" ${example#*zonaris-map } --quiet") >"$work/example.err" 2>&1 ||
    fail "the --help example fails: $example: $(cat "$work/example.err")"
  ! grep -q "warning" "$work/example.err" || fail "the --help example warns: $example: $(cat "$work/example.err")"
done < <(sed -n '/^Examples/,/^$/p' "$work/help.out" | sed -e ':a' -e '/\\$/N; s/\\\n *//; ta' |
           grep '^  zonaris-map examples/')
((examples_run > 0)) || fail "--help has no example"
grep -q "Exit codes:" "$work/help.out" || fail "--help does not list exit codes"

finish
