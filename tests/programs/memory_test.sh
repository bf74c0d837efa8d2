#!/usr/bin/env bash
# zonaris-map's memory: bounded whatever the number of permutations, planned
# before the large allocations, and a run that would not fit refused at once.
#   memory_test.sh GROUP PROGRAM EXAMPLES_DIR
# GROUP is one of: permutations admission estimate.
set -uo pipefail
group="$1"
program="$(realpath "$2")"
examples="$(realpath "$3")"
source "$(dirname "${BASH_SOURCE[0]}")/script_harness.sh"

# peak_kib NAME ARGS...: runs the program and prints its peak resident memory
# in KiB, failing the group if the run fails.
peak_kib() {
  local name="$1"; shift
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
    "$program" "$@" --quiet --out "$work/$name" 2>"$work/$name.err" ||
    fail "$name: $(cat "$work/$name.err")"
}

# Under a sanitizer freed memory waits in quarantine, so peaks say nothing.
sanitized=false
if grep -qaE '__(asan|tsan|msan)_init' "$program"; then sanitized=true; fi

case "$group" in
permutations)
  # A thousand times more permutations on a small map: the maxima are counted
  # as they come and the picture draws a fixed number of them, so the peak
  # moves by less than 10% (an array of the maxima alone would add 8 MB).
  # Peaks say nothing under a sanitizer, and 10^6 permutations take long.
  if $sanitized; then
    echo "group $group skipped under a sanitizer"
    exit 0
  fi
  wing=("$examples/quantitative.csv" --kind quantitative --ignore id --centre --bandwidth 10
    --crs none --trait wing --cells 8 --threads 2)
  few="$(peak_kib few "${wing[@]}" --permutations 1000)"
  many="$(peak_kib many "${wing[@]}" --permutations 1000000)"
  ((few > 0 && many * 10 < few * 11)) ||
    fail "peak memory: $few KiB with 10^3 permutations, $many KiB with 10^6"
  grep -q '"m": 1000000' "$work/many/run.json" || fail "run.json lacks the 10^6 permutations"
  ;;
admission)
  # Refusals under an address-space limit, the same on any machine. ASan's
  # shadow memory does not fit under one, so not under a sanitizer.
  if $sanitized; then
    echo "group $group skipped under a sanitizer"
    exit 0
  fi
  # expect_refusal NAME MESSAGE ARGS...: exit 1 within a few seconds under
  # ulimit -v 3 GB, the figure, the available memory and MESSAGE on stderr,
  # nothing in --out.
  expect_refusal() {
    local name="$1" message="$2"; shift 2
    local start=$SECONDS
    (ulimit -v 3000000; "$program" "$@" --out "$work/$name") >"$work/$name.out" 2>"$work/$name.err"
    local got=$?
    ((got == 1)) || fail "$name: exit $got, expected 1: $(cat "$work/$name.err")"
    ((SECONDS - start <= 5)) || fail "$name: refused after $((SECONDS - start)) s"
    for text in "at its peak" "available (the room under ulimit -v)" "$message"; do
      grep -qF -- "$text" "$work/$name.err" || fail "$name: stderr lacks '$text': $(cat "$work/$name.err")"
    done
    [[ ! -e $work/$name ]] || fail "$name: wrote $work/$name"
  }
  # 2,000 individuals at 600,000 SNPs: 2.4 GB of allele codes, known from the
  # .fam and .bim before the 300 MB bed (sparse here) is read.
  awk 'BEGIN { for (k = 0; k < 2000; ++k) print "f" k, "i" k, 0, 0, 0, -9 }' >"$work/big.fam"
  awk 'BEGIN { for (v = 1; v <= 600000; ++v) print 1, "rs" v, 0, v, "A", "G" }' >"$work/big.bim"
  awk 'BEGIN { srand(3); print "id,x,y"; for (k = 0; k < 2000; ++k) printf "i%d,%.3f,%.3f\n", k, 100 * rand(), 100 * rand() }' >"$work/coords.csv"
  python3 -c 'import sys; f = open(sys.argv[1], "wb"); f.write(bytes([0x6c, 0x1b, 1])); f.truncate(3 + 500 * 600000)' "$work/big.bed"
  bed=("$work/big.bed" --coordinates "$work/coords.csv" --bandwidth 10 --crs none)
  expect_refusal snps "the genotypes of 2000 individuals at 600000 sites" "${bed[@]}"
  expect_refusal snps-estimate "the genotypes of 2000 individuals at 600000 sites" "${bed[@]}" --estimate
  # 600 traits on a million cells: the concordance null's maps alone hold
  # 13 GiB, refused before the fit, naming the option that groups loci.
  awk 'BEGIN { srand(5); printf "x,y"; for (t = 1; t <= 600; ++t) printf ",t%d", t; print ""
               for (k = 0; k < 50; ++k) { printf "%.3f,%.3f", 100 * rand(), 100 * rand()
                 for (t = 1; t <= 600; ++t) printf ",%.3f", rand(); print "" } }' >"$work/wide.csv"
  expect_refusal concordance-maps "the concordance null's maps of 600 loci in 600 blocks" \
    "$work/wide.csv" --kind quantitative --bandwidth 10 --crs none --cells 1000 --permutations 9 \
    --null concordance --picture none
  grep -qF -- "--null-block-bp" "$work/concordance-maps.err" ||
    fail "concordance-maps: the refusal does not name --null-block-bp: $(cat "$work/concordance-maps.err")"
  # A grid whose SVG picture alone needs some 5 GB: refused before computing,
  # naming the picture; --estimate says the run would be refused.
  grid=("$examples/quantitative.csv" --kind quantitative --ignore id --centre --bandwidth 10
    --crs none --cells 3000 --picture svg)
  expect_refusal svg "the svg picture's writer" "${grid[@]}"
  (ulimit -v 3000000; "$program" "${grid[@]}" --out "$work/svg-estimate" --estimate) >"$work/svg-estimate.out" 2>&1 ||
    fail "svg-estimate: exit $?: $(cat "$work/svg-estimate.out")"
  grep -q '^available memory: .*: the run would be refused$' "$work/svg-estimate.out" ||
    fail "svg-estimate: no refusal said: $(cat "$work/svg-estimate.out")"
  ;;
estimate)
  # --estimate's peak, writers included, within 15% of the run's measured
  # peak with every output, on a traits grid and a genotypes grid.
  quantitative=("$examples/quantitative.csv" --kind quantitative --ignore id --centre --cells 500)
  codominant=("$examples/codominant.csv" --kind codominant --ignore id --cells 600)
  every=(--bandwidth 10 --crs EPSG:32633 --picture png,svg,pdf --raster tif,asc
    --vectors gpkg,geojson --support --ticks --threads 4)
  for name in quantitative codominant; do
    declare -n table="$name"
    estimated="$("$program" "${table[@]}" "${every[@]}" --out "$work/$name" --estimate 2>/dev/null |
      sed -n 's/^peak memory: .*(\([0-9]*\) bytes.*/\1/p')"
    measured="$(peak_kib "$name" "${table[@]}" "${every[@]}")"
    ((estimated > 0 && measured > 0)) || fail "$name: estimated '$estimated', measured '$measured'"
    $sanitized || ((estimated * 100 >= measured * 1024 * 85 && estimated * 100 <= measured * 1024 * 115)) ||
      fail "$name: estimated $estimated bytes, the run took $((measured * 1024))"
    echo "$name: estimated $estimated bytes, measured $((measured * 1024))"
  done
  ;;
*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac
finish
