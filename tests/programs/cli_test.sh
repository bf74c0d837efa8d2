#!/usr/bin/env bash
# End-to-end tests of zonaris-map on the bundled sample data.
#   cli_test.sh GROUP PROGRAM EXAMPLES_DIR
# GROUP is one of: kinds formats boundary errors tiling atomic folders support
# geo estimate choice significance.
set -uo pipefail
group="$1"
program="$(realpath "$2")"
examples="$(realpath "$3")"
fixtures="$(cd "$(dirname "${BASH_SOURCE[0]}")/../fixtures/support" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/script_harness.sh"

# run NAME ARGS...: the program must succeed.
run() {
  local name="$1"; shift
  "$program" "$@" --quiet >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  if ((got != 0)); then
    fail "$name: exit $got for: $*"
    cat "$work/$name.err" >&2
  fi
}

# expect_error NAME CODE MESSAGE ARGS...: the program must fail with CODE,
# print MESSAGE on stderr and leave no output behind.
expect_error() {
  local name="$1" code="$2" message="$3"; shift 3
  local out="$work/out-$name"
  "$program" "$@" --out "$out" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [[ $got == "$code" ]] || fail "$name: exit $got, expected $code"
  grep -qF -- "$message" "$work/$name.err" || fail "$name: stderr lacks '$message': $(cat "$work/$name.err")"
  if [[ -d $out ]] && [[ -n "$(ls -A "$out")" ]]; then fail "$name: left output in $out"; fi
}

expect_files() {
  local dir="$1"; shift
  for f in "$@"; do [[ -s $dir/$f ]] || fail "missing or empty output $dir/$f"; done
  if ls -A "$dir" | grep -q partial; then fail "temporary files left in $dir"; fi
}

# trim TEXT: TEXT without its leading and trailing blanks (for tables of cases).
trim() {
  local v="$1"
  v="${v#"${v%%[![:space:]]*}"}"
  printf '%s' "${v%"${v##*[![:space:]]}"}"
}

codo=(--kind codominant --ignore id --bandwidth 10)

case "$group" in
kinds)
  run codominant "$examples/codominant.csv" "${codo[@]}" --out "$work/codo" --picture png,svg,pdf --ticks
  expect_files "$work/codo" systemic.csv systemic_magnitude.tif systemic_angle.tif \
    systemic_status.tif systemic.gpkg systemic.png systemic.svg systemic.pdf
  # Two columns per locus give the same genotypes, hence the same surface.
  run split "$examples/codominant-split.csv" "${codo[@]}" --out "$work/split" --picture none
  cmp -s "$work/codo/systemic.csv" "$work/split/systemic.csv" || fail "split and joined genotypes differ"
  run dominant "$examples/dominant.csv" --kind dominant --ignore id --bandwidth 10 --out "$work/dom"
  expect_files "$work/dom" systemic.csv systemic.png
  run quantitative "$examples/quantitative.csv" --kind quantitative --ignore id --centre \
    --bandwidth 10 --out "$work/quant"
  expect_files "$work/quant" systemic.csv systemic.png
  run trait "$examples/quantitative.csv" --kind quantitative --ignore id --trait wing \
    --bandwidth 10 --out "$work/trait"
  expect_files "$work/trait" trait-wing.csv trait-wing_magnitude.tif trait-wing.png
  run locus "$examples/dominant.csv" --kind dominant --ignore id --locus M3 --bandwidth 10 \
    --out "$work/locus"
  expect_files "$work/locus" locus-M3-present.csv locus-M3-absent.csv locus-M3-present.png
  allele="$(awk -F, 'NR == 2 { split($4, a, "/"); print a[1] }' "$examples/codominant.csv")"
  run allele "$examples/codominant.csv" "${codo[@]}" --locus L1 --allele "$allele" --out "$work/allele"
  expect_files "$work/allele" "locus-L1-allele-$allele.csv"
  # Distance-based: the grid first, then map distances of every admitted cell.
  run grid "$examples/codominant.csv" --kind codominant --ignore id --cells 30 --out "$work/grid" --grid-only
  expect_files "$work/grid" grid.csv
  awk -F, 'NR == FNR { if (FNR > 1) { sx[++n] = $2; sy[n] = $3 } next }
           FNR == 1 { printf "i,j"; for (k = 1; k <= n; ++k) printf ",d%d", k; print ""; next }
           $5 == 1 { printf "%s,%s", $1, $2
                     for (k = 1; k <= n; ++k) printf ",%.6f", sqrt(($3 - sx[k])^2 + ($4 - sy[k])^2)
                     print "" }' "$examples/codominant.csv" "$work/grid/grid.csv" >"$work/dist.csv"
  run distances "$examples/codominant.csv" "${codo[@]}" --cells 30 --distances "$work/dist.csv" \
    --out "$work/rg"
  expect_files "$work/rg" systemic.csv systemic.png
  grep -q ',0$' "$work/rg/systemic.csv" || fail "distance-based run computed no cell"
  ;;

formats)
  # Each sample as a table and as the genotype files users hold maps to the
  # same bytes: microsatellites as VCF and genepop, SNPs as VCF, bgzipped VCF
  # made by hand (plain gzip, which htslib also reads) and PLINK.
  coords=(--coordinates "$examples/coordinates.csv")
  gzip -c "$examples/snp.vcf" >"$work/snp.vcf.gz"
  run micro-table "$examples/codominant.csv" "${codo[@]}" --out "$work/micro-table" --picture none
  run snp-table "$examples/snp.csv" "${codo[@]}" --out "$work/snp-table" --picture none
  for form in codominant.vcf codominant.gen snp.vcf snp.bed "$work/snp.vcf.gz"; do
    path="$form"
    [[ $form == /* ]] || path="$examples/$form"
    name="$(basename "$form")"
    base=micro-table
    [[ $name == snp* ]] && base=snp-table
    run "$name" "$path" "${coords[@]}" --bandwidth 10 --out "$work/map-$name" --picture none
    cmp -s "$work/$base/systemic.csv" "$work/map-$name/systemic.csv" || fail "$name maps otherwise than its table"
  done
  # --format overrides the extension; the PLINK prefix alone names the fileset.
  cp "$examples/codominant.gen" "$work/micro.txt"
  run format "$work/micro.txt" --format genepop "${coords[@]}" --bandwidth 10 --out "$work/format" --picture none
  cmp -s "$work/micro-table/systemic.csv" "$work/format/systemic.csv" || fail "--format genepop maps otherwise"
  run prefix "$examples/snp" --format plink "${coords[@]}" --bandwidth 10 --out "$work/prefix" --picture none
  cmp -s "$work/snp-table/systemic.csv" "$work/prefix/systemic.csv" || fail "a PLINK prefix maps otherwise"
  # Unmatched IDs on either side are reported, and the run goes on.
  { head -n 150 "$examples/coordinates.csv"; echo "stray,1,1"; } >"$work/some.csv"
  run some "$examples/snp.vcf" --coordinates "$work/some.csv" --bandwidth 10 --out "$work/some" --picture none
  grep -qF "49 individuals (ind150, ind151, ind152, ind153, ind154, ...) of $examples/snp.vcf have no coordinates" \
    "$work/some.err" || fail "unmatched genotypes not reported: $(cat "$work/some.err")"
  grep -qF "1 ID (stray) of $work/some.csv names no individual" "$work/some.err" || fail "stray ID not reported"
  run filters "$examples/snp.vcf" "${coords[@]}" --pass-only --min-maf 0.1 --max-missing 0.05 \
    --bandwidth 10 --out "$work/filters" --picture none
  grep -qF "sites kept; left out:" "$work/filters.err" || fail "filtered sites not reported"
  # Malformed files name the file, the line or record, and the field.
  { head -n 6 "$examples/snp.vcf"; head -n 7 "$examples/snp.vcf" | tail -n 1 | cut -f 1-20; } >"$work/cut.vcf"
  printf 't\nL1\nL2\nPop\na, 101102 0102\nb, 103103 103101\n' >"$work/mixed.gen"
  cp "$examples/snp.bim" "$work/short.bim"
  cp "$examples/snp.fam" "$work/short.fam"
  head -c 1000 "$examples/snp.bed" >"$work/short.bed"
  expect_error cut-vcf 3 "cut.vcf:7: truncated record: 20 tab-separated fields" "$work/cut.vcf" "${coords[@]}" --bandwidth 5
  expect_error mixed-gen 3 "mixed.gen:6: locus 'L2' (genotype 2): '103101' has 3-digit codes" \
    "$work/mixed.gen" "${coords[@]}" --bandwidth 5
  expect_error short-bed 3 "short.bed: 1000 bytes, but the 40 variants of $work/short.bim and the 198 individuals" \
    "$work/short.bed" "${coords[@]}" --bandwidth 5
  expect_error no-coordinates 2 "holds no map positions" "$examples/snp.vcf" --bandwidth 5
  expect_error table-coordinates 2 "--coordinates applies to genotype files" "$examples/snp.csv" \
    "${codo[@]}" "${coords[@]}"
  expect_error vcf-kind 2 "holds codominant genotypes, not --kind dominant" "$examples/snp.vcf" \
    --kind dominant "${coords[@]}" --bandwidth 5
  expect_error no-kind 2 "--kind is required for a table" "$examples/snp.csv" --bandwidth 5
  expect_error pass-genepop 2 "--pass-only applies to VCF and BCF" "$examples/codominant.gen" \
    "${coords[@]}" --pass-only --bandwidth 5
  ;;

boundary)
  # The populations meet along x = 50 + 0.25 (y - 30); the systemic surface
  # must peak there and stand well above its level away from the line.
  for kind in codominant dominant quantitative; do
    extra=()
    [[ $kind == quantitative ]] && extra=(--centre)
    run "$kind" "$examples/$kind.csv" --kind "$kind" --ignore id --bandwidth 10 "${extra[@]}" \
      --out "$work/$kind" --picture none
    awk -F, -v kind="$kind" '
      NR > 1 && $7 == 0 {
        d = $3 - (50 + 0.25 * ($4 - 30)); if (d < 0) d = -d
        if ($5 > best) { best = $5; bx = $3; by = $4; bd = d }
        if (d < 8) { near += $5; nn++ } else if (d > 25) { far += $5; nf++ }
      }
      END {
        printf "%s: peak %.3f at (%.1f, %.1f), %.1f km from the boundary; near/far %.2f\n",
               kind, best, bx, by, bd, (near / nn) / (far / nf)
        if (bd > 8 || (near / nn) < 1.4 * (far / nf)) exit 1
      }' "$work/$kind/systemic.csv" || fail "$kind: the boundary does not show where it was simulated"
  done
  ;;

errors)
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
  ;;

tiling)
  # One tile on one thread against small uneven tiles on many: every output
  # file, the picture included, must be byte for byte the same.
  for t in "1 30000" "7 3" "3 17"; do
    set -- $t
    run "tiles-$1-$2" "$examples/codominant.csv" "${codo[@]}" --threads "$1" --tile "$2" \
      --out "$work/t-$1-$2"
  done
  # run.json too, but for the options as given and the execution.
  for d in t-1-30000 t-7-3 t-3-17; do
    sed '/^  "parameters"/,/^  },/d; /^  "execution"/,/^  }/d' "$work/$d/run.json" >"$work/$d.manifest"
    rm "$work/$d/run.json"
  done
  for d in t-7-3 t-3-17; do
    for f in "$work"/t-1-30000/*; do
      cmp -s "$f" "$work/$d/$(basename "$f")" || fail "$d: $(basename "$f") differs from the one-tile run"
    done
    cmp -s "$work/t-1-30000.manifest" "$work/$d.manifest" || fail "$d: run.json differs from the one-tile run"
  done
  ;;

atomic)
  # A rename that cannot succeed must leave no finished file and no temporary.
  mkdir -p "$work/blocked/systemic.png"
  "$program" "$examples/codominant.csv" "${codo[@]}" --out "$work/blocked" 2>"$work/blocked.err"
  code=$?
  [[ $code == 5 ]] || fail "blocked output: exit $code, expected 5"
  grep -qF "a directory of that name is in the way" "$work/blocked.err" || fail "blocked output: $(cat "$work/blocked.err")"
  left="$(ls -A "$work/blocked")"
  [[ $left == systemic.png ]] || fail "blocked output left: $left"
  ;;

folders)
  # only_files DIR FILE...: DIR holds exactly these files, run.json listing
  # all but the foreign ones given after --.
  only_files() {
    local dir="$1"; shift
    local want=() listed=() foreign=0 f
    for f in "$@"; do
      if [[ $f == -- ]]; then foreign=1; continue; fi
      want+=("$f")
      ((foreign)) || listed+=("$f")
    done
    local got; got="$(ls -A "$dir" | sort | tr '\n' ' ')"
    local expected; expected="$(printf '%s\n' "${want[@]}" run.json | sort | tr '\n' ' ')"
    [[ $got == "$expected" ]] || fail "$dir holds: $got; expected: $expected"
    for f in "${listed[@]}"; do
      grep -qF "\"$f\"" "$dir/run.json" || fail "$dir/run.json does not list $f"
    done
  }
  # What a run writes by default besides its pictures.
  default_files=(systemic.csv systemic_magnitude.tif systemic_angle.tif systemic_status.tif systemic.gpkg)
  shared="$work/shared"
  run first "$examples/codominant.csv" "${codo[@]}" --picture png,svg,pdf --out "$shared"
  echo "my notes" >"$shared/notes.txt"
  run second "$examples/codominant.csv" "${codo[@]}" --locus L1 --allele "$(awk -F, 'NR == 2 { split($4, a, "/"); print a[1] }' "$examples/codominant.csv")" --picture svg --out "$shared"
  run third "$examples/codominant.csv" "${codo[@]}" --picture none --out "$shared"
  only_files "$shared" "${default_files[@]}" -- notes.txt
  # run.json is the same for the same run, but for the times.
  cp "$shared/run.json" "$work/third.json"
  run again "$examples/codominant.csv" "${codo[@]}" --picture none --out "$shared"
  cmp -s <(sed '/"execution"/,$d' "$work/third.json") <(sed '/"execution"/,$d' "$shared/run.json") ||
    fail "run.json differs between two identical runs"
  # A run.json that is not ours is neither replaced nor used to remove files.
  mkdir -p "$work/foreign"
  echo '{"made by": "someone else"}' >"$work/foreign/run.json"
  echo old >"$work/foreign/systemic.svg"
  "$program" "$examples/codominant.csv" "${codo[@]}" --out "$work/foreign" --quiet 2>"$work/foreign.err" ||
    fail "foreign run.json: the run failed"
  grep -qF "run.json is left alone because it was not written by zonaris-map" "$work/foreign.err" ||
    fail "foreign run.json: no note: $(cat "$work/foreign.err")"
  grep -qF "someone else" "$work/foreign/run.json" || fail "foreign run.json was replaced"
  [[ -s $work/foreign/systemic.svg && -s $work/foreign/systemic.png ]] || fail "foreign run.json: files missing"
  # An interrupt before the commit leaves the previous set and no temporary
  # file; a run killed anywhere is repaired by the next run into the folder.
  run before-interrupt "$examples/codominant.csv" "${codo[@]}" --picture none --out "$work/int"
  "$program" "$examples/codominant.csv" "${codo[@]}" --cells 600 --threads 1 --picture png --out "$work/int" --quiet &
  pid=$!
  sleep 0.3
  # SIGTERM: a background job of a script ignores SIGINT.
  kill -TERM "$pid"
  wait "$pid"
  code=$?
  if ((code == 143)); then
    only_files "$work/int" "${default_files[@]}"
  elif ((code == 0)); then
    only_files "$work/int" "${default_files[@]}" systemic.png
  else
    fail "interrupted run: exit $code, expected 143 (or 0 when it finished first)"
  fi
  for delay in 0.05 0.2 0.4; do
    "$program" "$examples/codominant.csv" "${codo[@]}" --cells 300 --picture png,svg --out "$work/killed" --quiet &
    pid=$!
    sleep "$delay"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    run "after-kill-$delay" "$examples/codominant.csv" "${codo[@]}" --picture none --out "$work/killed"
    only_files "$work/killed" "${default_files[@]}"
  done
  ;;

support)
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
  [[ "$(head -1 "$work/sup/systemic.csv")" == "i,j,x,y,magnitude,angle,status,n_eff,sites_eff,rcond" ]] ||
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
  ;;

estimate)
  # --estimate: the counts of the grid and the table the run would use, its
  # peak memory against the run's own, and nothing written.
  run est-grid "$examples/codominant.csv" --kind codominant --ignore id --cells 30 --out "$work/est-grid" --grid-only
  "$program" "$examples/codominant.csv" "${codo[@]}" --cells 30 --threads 2 --out "$work/est" --estimate \
    >"$work/est.out" 2>"$work/est.err" || fail "estimate: exit $?: $(cat "$work/est.err")"
  [[ ! -e $work/est ]] || fail "--estimate wrote $work/est"
  individuals=$(($(wc -l <"$examples/codominant.csv") - 1))
  alleles="$(awk -F, 'NR > 1 { for (c = 4; c <= NF; ++c) { split($c, a, "/")
                                 for (k in a) if (a[k] != "" && a[k] != "NA" && a[k] != "?" && a[k] + 0 != 0 && a[k] != "-9") seen[c, a[k]] = 1 } }
                      END { n = 0; for (s in seen) ++n; print n }' "$examples/codominant.csv")"
  read -r n_x n_y < <(awk -F, 'NR > 1 { if ($1 > i) i = $1; if ($2 > j) j = $2 } END { print i + 1, j + 1 }' "$work/est-grid/grid.csv")
  admitted="$(awk -F, 'NR > 1 && $5 == 1' "$work/est-grid/grid.csv" | wc -l)"
  for expected in "individuals: $individuals" "variables: 8 loci, $alleles alleles" \
    "grid: $n_x x $n_y = $((n_x * n_y)) cells" "cells: $admitted admitted by the mask" "permutations: 0" "threads: 2"; do
    grep -qxF "$expected" "$work/est.out" || fail "--estimate lacks '$expected': $(cat "$work/est.out")"
  done
  grep -Eq '^time: .* per cell from [0-9]+ calibration cells' "$work/est.out" || fail "--estimate: no time"
  # The peak memory, on a table big enough for its data to outweigh the
  # program itself, within 15% of the measured peak of the same run (the
  # writers' share is checked in memory_test.sh).
  awk 'BEGIN { srand(14); printf "x,y"; for (l = 1; l <= 1500; ++l) printf ",s%d", l; print ""
               for (k = 0; k < 300; ++k) { printf "%.3f,%.3f", 100 * rand(), 100 * rand()
                 for (l = 1; l <= 1500; ++l) printf ",%s/%s", rand() < 0.5 ? "A" : "G", rand() < 0.5 ? "A" : "G"
                 print "" } }' >"$work/snps.csv"
  snps=("$work/snps.csv" --kind codominant --bandwidth 10 --cells 20 --picture none --raster none --vectors none)
  estimated="$("$program" "${snps[@]}" --out "$work/snps" --estimate | sed -n 's/^peak memory: .*(\([0-9]*\) bytes.*/\1/p')"
  measured="$(python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)' "$program" "${snps[@]}" --out "$work/snps" --quiet)"
  ((estimated > 0 && measured > 0)) || fail "peak memory: estimated '$estimated', measured '$measured'"
  # Under a sanitizer freed memory waits in quarantine, so peaks say nothing.
  if ! grep -qaE '__(asan|tsan|msan)_init' "$program"; then
    ((estimated * 100 >= measured * 85 && estimated * 100 <= measured * 115)) ||
      fail "peak memory: estimated $estimated bytes, the run took $measured"
  fi
  expect_error est-grid-only 2 "--estimate cannot be combined with --grid-only" \
    "$examples/codominant.csv" "${codo[@]}" --estimate --grid-only
  ;;

geo)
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
  ;;

choice)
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
estimate-choice     | --estimate covers the mapping only                          | --bandwidth cv --estimate
estimate-test       | --estimate covers the mapping only                          | --bandwidth 5 --permutations 9 --estimate
CASES
  expect_error hint 2 "or cv (or aicc) to choose H by cross-validation" "$examples/dominant.csv" --kind dominant --ignore id
  ;;

significance)
  test=(--cells 25 --permutations 99 --seed 7)
  # Every output but run.json byte for byte the same on one thread in one
  # tile and on six threads in small ones.
  run one-thread "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --threads 1 --tile 1000 --out "$work/t1"
  run six-threads "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --threads 6 --tile 3 --out "$work/t6"
  expect_files "$work/t1" systemic.csv systemic_p.tif systemic_p_fwer.tif systemic_q.tif systemic.gpkg systemic.png null.png
  for f in "$work"/t1/*; do
    [[ $(basename "$f") == run.json ]] && continue
    cmp -s "$f" "$work/t6/$(basename "$f")" || fail "$(basename "$f") differs between 1 and 6 threads"
  done
  [[ "$(head -1 "$work/t1/systemic.csv")" == "i,j,x,y,magnitude,angle,status,p,p_fwer,q" ]] ||
    fail "tested CSV header: $(head -1 "$work/t1/systemic.csv")"
  for member in '"m": 99,' '"seed": 7,' '"strata": null,' '"generator": "splitmix64-fisher-yates-v1",' '"global_p": 0.01,'; do
    grep -qF "$member" "$work/t1/run.json" || fail "run.json's permutations lack $member"
  done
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
  awk -F, -v OFS=, 'NR == 1 { print $0, "region"; next } { print $0, ($2 < 50 ? "west" : "east") }' \
    "$examples/codominant.csv" >"$work/regions.csv"
  run strata "$work/regions.csv" "${codo[@]}" "${test[@]}" --strata region --out "$work/strata"
  grep -qF '"strata": "region",' "$work/strata/run.json" || fail "run.json does not name the strata"
  cmp -s "$work/t1/systemic.csv" "$work/strata/systemic.csv" && fail "strata change no p"
  # A genotype file takes its strata from the coordinates table, and tests
  # exactly as the table holding the same individuals does.
  awk -F, -v OFS=, 'NR == 1 { print $0, "region"; next } { print $0, ($2 < 50 ? "west" : "east") }' \
    "$examples/coordinates.csv" >"$work/coordinates.csv"
  run vcf-strata "$examples/codominant.vcf" --coordinates "$work/coordinates.csv" --bandwidth 10 "${test[@]}" \
    --strata region --out "$work/vcf-strata"
  cmp -s "$work/strata/systemic.csv" "$work/vcf-strata/systemic.csv" || fail "VCF strata test otherwise than the table's"
  # The adaptive kernel is tested too, with the same bytes on any thread count.
  for t in 1 4; do
    run "adaptive-$t" "$examples/codominant.csv" --kind codominant --ignore id --neighbours 19 --cells 15 \
      --permutations 49 --threads "$t" --out "$work/adaptive-$t" --picture none
  done
  cmp -s "$work/adaptive-1/systemic.csv" "$work/adaptive-4/systemic.csv" || fail "adaptive: 1 and 4 threads differ"
  grep -q '"m": 49,' "$work/adaptive-1/run.json" || fail "adaptive: run.json lacks the test"
  # A single-variable test: the columns go into that surface's table.
  allele="$(awk -F, 'NR == 2 { split($4, a, "/"); print a[1] }' "$examples/codominant.csv")"
  run allele "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --locus L1 --allele "$allele" --out "$work/allele"
  head -1 "$work/allele/locus-L1-allele-$allele.csv" | grep -q ',p,p_fwer,q$' || fail "single-variable CSV lacks p, p_fwer, q"
  # Too few permutations for any significance: said, not refused.
  run few "$examples/codominant.csv" "${codo[@]}" --cells 10 --permutations 9 --out "$work/few"
  grep -qF "no cell can be significant" "$work/few.err" || fail "no note on 9 permutations: $(cat "$work/few.err")"
  printf 'x,y,t,g\n0,0,1,a\n1,0,2,\n0,1,3,b\n1,1,4,b\n' >"$work/gap.csv"
  while IFS='|' read -r name code message args; do
    name="$(trim "$name")" code="$(trim "$code")" message="$(trim "$message")"
    [[ -z $name || $name == \#* ]] && continue
    read -ra extra <<<"$args"
    expect_error "$name" "$code" "$message" "${extra[@]}"
  done <<CASES
# name             | code | message                                              | arguments
seed-alone         | 2    | --seed, --strata and --alpha apply to a permutation test | $examples/codominant.csv ${codo[*]} --seed 3
bad-alpha          | 2    | --alpha must be a number between 0 and 1              | $examples/codominant.csv ${codo[*]} --permutations 9 --alpha 1.5
negative-seed      | 2    | --seed must be a whole number from 0 to 18446744073709551615 | $examples/codominant.csv ${codo[*]} --permutations 9 --seed -1
strata-as-data     | 2    | --columns names the --strata column 'region'          | $work/regions.csv ${codo[*]} --permutations 9 --strata region --columns L1,region
no-strata-column   | 3    | no column 'zone' for the permutation strata           | $examples/codominant.csv ${codo[*]} --permutations 9 --strata zone
missing-stratum    | 3    | gap.csv:3: column 'g' (4): the stratum is missing     | $work/gap.csv --kind quantitative --bandwidth 1 --permutations 9 --strata g
singleton-strata   | 3    | gives every individual a stratum of its own           | $examples/codominant.csv --kind codominant --bandwidth 10 --columns L1 --permutations 9 --strata id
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
  ;;

*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac

finish
