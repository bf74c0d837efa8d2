#!/usr/bin/env bash
# End-to-end tests of zonaris-map on the bundled sample data.
#   cli_test.sh GROUP PROGRAM EXAMPLES_DIR
# GROUP is one of: kinds formats boundary errors tiling atomic.
set -uo pipefail
group="$1"
program="$2"
examples="$3"
work="$(mktemp -d /tmp/zonaris-map-cli.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}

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

codo=(--kind codominant --ignore id --bandwidth 10)

case "$group" in
kinds)
  run codominant "$examples/codominant.csv" "${codo[@]}" --out "$work/codo" --picture png,svg,pdf --ticks
  expect_files "$work/codo" systemic.csv systemic_magnitude.asc systemic_angle.asc \
    systemic_status.asc systemic.png systemic.svg systemic.pdf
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
  expect_files "$work/trait" trait-wing.csv trait-wing_magnitude.asc trait-wing.png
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
  "$program" "$table" "${q[@]}" --bandwidth 5 --out "$work/a-file" 2>"$work/a-file.err"
  code=$?
  [[ $code == 5 ]] || fail "out-is-file: exit $code, expected 5"
  grep -qF "a-file: not a directory" "$work/a-file.err" || fail "out-is-file: $(cat "$work/a-file.err")"
  # -1 is accepted once the user says it means missing.
  run minus-one-accepted "$work/minus-one.csv" --kind quantitative --bandwidth 5 --mask none \
    --minus-one-as-missing --out "$work/m1" --picture none
  "$program" --help >"$work/help.out" || fail "--help exits non-zero"
  grep -q "Example:" "$work/help.out" || fail "--help has no example"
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
  for d in t-7-3 t-3-17; do
    for f in "$work"/t-1-30000/*; do
      cmp -s "$f" "$work/$d/$(basename "$f")" || fail "$d: $(basename "$f") differs from the one-tile run"
    done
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

*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac

if ((failures > 0)); then
  echo "$failures failure(s) in group $group" >&2
  exit 1
fi
echo "group $group passed"
