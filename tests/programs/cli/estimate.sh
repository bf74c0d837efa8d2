#!/usr/bin/env bash
# --estimate: the counts of the run it stands for, and a peak memory within
# 15% of the run's.
#   estimate.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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

# With --permutations the estimate times the test too, from two short tests
# of the calibration cells, and gives the core-hours.
"$program" "$examples/codominant.csv" "${codo[@]}" --crs none --permutations 999 --null concordance --estimate \
  --out "$work/est-test" >"$work/est-test.out" || fail "--estimate --permutations failed"
for wanted in "permutations: 999" "null: concordance (8 blocks)" "mapping and testing" "per cell for each permutation" "core-hours: "; do
  grep -qF "$wanted" "$work/est-test.out" || fail "--estimate --permutations lacks '$wanted': $(cat "$work/est-test.out")"
done
finish
