#!/usr/bin/env bash
# Strong scaling of zonaris-map under mpirun: one run, on 1, 2, 4 and 8
# ranks, each rank with floor(CORES / ranks) threads, timed from start to the
# committed output folder (reading, the broadcast, the work, the writing).
# Every run's files are checked against the one-process run's. mpirun is
# told --bind-to none: it would bind each of two ranks to a single core.
#   bench/strong_scaling.sh PROGRAM [ROUNDS] [WORK]   (default 5 rounds, map)
# The sample: 4,000 individuals, 60 codominant loci of 10 alleles, two
# populations. WORK is
#   map     the map alone: --bandwidth 8 --cells 700, a 700 x 445 grid,
#           237,871 cells inside the samples' hull;
#   permutations  the test alone: --bandwidth 8 --permutations 199
#           --cells 60, a 60 x 38 grid, 1,726 cells tested;
#   tested  the same with the bandwidth chosen by cross-validation
#           (--bandwidth cv), which chooses 21.7: 38 scores, 24 of the scan.
# The rounds interleave the rank counts so that a busy spell of the machine
# falls on all of them.
set -euo pipefail
program="$(realpath "$1")"
rounds="${2:-5}"
scene="${3:-map}"
cores="${ZONARIS_BENCH_CORES:-15}"
work="$(mktemp -d /tmp/zonaris-scaling.XXXXXX)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/sample.csv" <<'PY'
import random, sys
r = random.Random(18)
loci = 60
with open(sys.argv[1], "w") as f:
    f.write("id,x,y," + ",".join(f"L{l + 1}" for l in range(loci)) + "\n")
    for i in range(4000):
        x, y = r.uniform(0, 100), r.uniform(0, 60)
        east = x > 50 + 0.25 * (y - 30)
        weights = [(a + 1) * (1.5 if (a % 2 == 0) == east else 1.0) for a in range(10)]
        genotypes = []
        for _ in range(loci):
            a, b = r.choices(range(101, 111), weights=weights, k=2)
            genotypes.append(f"{a}/{b}")
        f.write(f"I{i},{x:.3f},{y:.3f}," + ",".join(genotypes) + "\n")
PY
case "$scene" in
map) work_args=(--bandwidth 8 --cells 700) ;;
permutations) work_args=(--bandwidth 8 --permutations 199 --cells 60) ;;
tested) work_args=(--bandwidth cv --permutations 199 --cells 60) ;;
*) echo "unknown work $scene: map, permutations or tested" >&2; exit 2 ;;
esac
args=("$work/sample.csv" --kind codominant --ignore id "${work_args[@]}" --picture png --quiet)

# Wall-clock and CPU seconds (user + system, every rank included: mpirun
# waits for its ranks) of each run. On a shared machine the wall clock moves
# with the other jobs; the CPU seconds show what the distribution itself
# costs.
TIMEFORMAT='%R %U %S'
declare -A runs
for round in $(seq "$rounds"); do
  for ranks in 1 2 4 8; do
    threads=$((cores / ranks))
    out="$work/map-$ranks"
    rm -rf "$out"
    if ((ranks == 1)); then
      timing="$({ time "$program" "${args[@]}" --threads "$threads" --out "$out" 2>/dev/null; } 2>&1)"
    else
      timing="$({ time mpirun --bind-to none --oversubscribe --allow-run-as-root -np "$ranks" \
        "$program" "${args[@]}" --threads "$threads" --out "$out" 2>/dev/null; } 2>&1)"
    fi
    runs[$ranks]+="${timing// /:} "
    for f in "$work/map-1"/*; do
      [[ $(basename "$f") == run.json ]] && continue
      cmp -s "$f" "$out/$(basename "$f")" || { echo "$out/$(basename "$f") differs" >&2; exit 1; }
    done
  done
done

python3 - "$rounds" "$cores" "${runs[1]}" "${runs[2]}" "${runs[4]}" "${runs[8]}" <<'PY'
import statistics, sys
rounds, cores = int(sys.argv[1]), int(sys.argv[2])
runs = {k: [tuple(map(float, r.split(":"))) for r in s.split()]
        for k, s in zip((1, 2, 4, 8), sys.argv[3:])}
wall = {k: [r[0] for r in v] for k, v in runs.items()}
cpu = {k: [r[1] + r[2] for r in v] for k, v in runs.items()}
best = min(wall[1])
cpu_1 = statistics.median(cpu[1])
print(f"| ranks x threads | wall: median | min - max ({rounds} runs) | speed-up (min) | "
      "CPU s: median | CPU against 1 rank |")
print("|---|---|---|---|---|---|")
for k in runs:
    w, c = wall[k], cpu[k]
    print(f"| {k} x {cores // k} | {statistics.median(w):.2f} s | {min(w):.2f} - {max(w):.2f} s | "
          f"{best / min(w):.2f}x | {statistics.median(c):.1f} | {statistics.median(c) / cpu_1:.2f}x |")
PY
