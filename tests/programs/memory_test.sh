#!/usr/bin/env bash
# zonaris-map's memory: bounded whatever the number of permutations, planned
# before the large allocations, and a run that would not fit refused at once.
#   memory_test.sh GROUP PROGRAM EXAMPLES_DIR
# GROUP is one of: permutations admission estimate passes.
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
passes)
  # A random SNP bed whose carrier lists (some 25 MB) do not fit in what
  # --memory leaves them: the map runs in passes and writes the bytes of a
  # single pass; the passes are in run.json, on stderr and in --estimate; the
  # permutation test and a --memory below one locus's lists are refused.
  python3 -c 'import os, random, sys
n, m = 300, 20000
w = sys.argv[1]
random.seed(28)
open(w + "/p.fam", "w").write("".join(f"f{k} i{k} 0 0 0 -9\n" for k in range(n)))
open(w + "/p.bim", "w").write("".join(f"1 rs{v} 0 {v + 1} A G\n" for v in range(m)))
open(w + "/coords.csv", "w").write("id,x,y\n" + "".join(
    f"i{k},{random.uniform(0, 100):.3f},{random.uniform(0, 100):.3f}\n" for k in range(n)))
open(w + "/p.bed", "wb").write(bytes([0x6C, 0x1B, 1]) + random.randbytes((n + 3) // 4 * m))' "$work"
  bed=("$work/p.bed" --coordinates "$work/coords.csv" --bandwidth 20 --crs none --cells 12
    --threads 3 --quiet)
  # What the run holds beside the lists varies with the build: the refusal
  # of a --memory too small says the least that would do.
  "$program" "${bed[@]}" --memory 0.001 --out "$work/tiny" 2>"$work/tiny.err"
  got=$?
  ((got == 1)) || fail "tiny: exit $got, expected 1: $(cat "$work/tiny.err")"
  grep -qF -- "--memory 1.0 MiB leaves" "$work/tiny.err" || fail "tiny: $(cat "$work/tiny.err")"
  least="$(sed -n 's/.*give --memory at least \([0-9.]*\) MiB.*/\1/p' "$work/tiny.err")"
  [[ -n $least ]] || fail "tiny: no least --memory said: $(cat "$work/tiny.err")"
  # Room for some 9 MB of lists: three passes or so.
  memory="$(awk -v m="${least:-0}" 'BEGIN { printf "%.6f", (m + 9) / 1024 }')"
  "$program" "${bed[@]}" --out "$work/one" 2>"$work/one.err" || fail "one: $(cat "$work/one.err")"
  "$program" "${bed[@]}" --memory "$memory" --out "$work/passes" 2>"$work/passes.err" ||
    fail "passes: $(cat "$work/passes.err")"
  grep -q '"passes": 1,' "$work/one/run.json" || fail "one: run.json lacks one pass"
  grep -qE '"passes": ([2-9]|[1-9][0-9]),' "$work/passes/run.json" ||
    fail "passes: run.json: $(grep -o '"passes": [0-9]*' "$work/passes/run.json")"
  grep -qF "passes over blocks of loci, with the same results" "$work/passes.err" ||
    fail "passes: stderr: $(cat "$work/passes.err")"
  for file in "$work/one"/*; do
    case "$file" in */run.json | */report.html) continue ;; esac
    cmp -s "$file" "$work/passes/${file##*/}" || fail "passes: ${file##*/} differs from one pass"
  done
  "$program" "${bed[@]}" --memory "$memory" --out "$work/estimate" --estimate >"$work/estimate.out" 2>&1 ||
    fail "estimate: $(cat "$work/estimate.out")"
  grep -q '^passes: [0-9]* over blocks of loci' "$work/estimate.out" ||
    fail "estimate: no passes: $(cat "$work/estimate.out")"
  "$program" "${bed[@]}" --memory "$memory" --permutations 9 --out "$work/test" 2>"$work/test.err"
  got=$?
  ((got == 1)) && grep -qF "the permutation test holds the carrier lists of every locus at once, which need --memory of at least" "$work/test.err" ||
    fail "test: exit $got: $(cat "$work/test.err")"
  [[ ! -e $work/test ]] || fail "test: wrote $work/test"
  ;;
*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac
finish
