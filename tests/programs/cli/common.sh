# What every end-to-end test group of zonaris-map shares. A group is one
# script, run as
#   bash GROUP.sh PROGRAM EXAMPLES_DIR [MORE...]
# that sources this file first; its name (without .sh) is the group's name.
# Here: the program and sample paths, the harness of every script test
# (../script_harness.sh: a scratch folder, fail and finish), and the helpers
# the groups use to run the program and compare what it writes.
set -uo pipefail
group="$(basename "${BASH_SOURCE[-1]}" .sh)"
program="$(realpath "$1")"
examples="$(realpath "$2")"
# shellcheck disable=SC2034 # fixtures and codo are read by the groups
fixtures="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../fixtures/support" && pwd)"

# shellcheck source-path=SCRIPTDIR source=../script_harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../script_harness.sh"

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

# expect_files DIR FILE...: each FILE is in DIR and not empty, and no
# temporary file is left beside them.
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

# run_json_outside FILE [SECTION...]: FILE, a run.json, without its
# "execution" section (times and the machine, which differ between runs of
# the same map) and without the other top-level sections named.
run_json_outside() {
  local file="$1"; shift
  awk -v sections="execution $*" '
    BEGIN { n = split(sections, names, " "); for (k = 1; k <= n; ++k) drop["  \"" names[k] "\": {"] = 1 }
    inside { if (/^  }/) inside = 0; next }
    $0 in drop { inside = 1; next }
    { print }' "$file"
}

# first_allele: the first allele of locus L1 in the bundled codominant sample.
first_allele() {
  awk -F, 'NR == 2 { split($4, a, "/"); print a[1] }' "$examples/codominant.csv"
}

# write_distances SAMPLES GRID OUT: the table for --distances, the straight
# distance from every cell that GRID (a --grid-only grid.csv) admits to each
# individual of SAMPLES, in the samples' order.
write_distances() {
  awk -F, 'NR == FNR { if (FNR > 1) { sx[++n] = $2; sy[n] = $3 } next }
           FNR == 1 { printf "i,j"; for (k = 1; k <= n; ++k) printf ",d%d", k; print ""; next }
           $5 == 1 { printf "%s,%s", $1, $2
                     for (k = 1; k <= n; ++k) printf ",%.6f", sqrt(($3 - sx[k])^2 + ($4 - sy[k])^2)
                     print "" }' "$1" "$2" >"$3"
}

# with_regions TABLE OUT: TABLE with a column "region" added, west or east of
# x = 50, the strata of the permutation tests.
with_regions() {
  awk -F, -v OFS=, 'NR == 1 { print $0, "region"; next } { print $0, ($2 < 50 ? "west" : "east") }' "$1" >"$2"
}

# shellcheck disable=SC2034
codo=(--kind codominant --ignore id --bandwidth 10)

# The bundled codominant sample as planar coordinates, said so.
planar=(--kind codominant --ignore id --bandwidth 10 --crs none)
# A run that would compute for many minutes: a refusal within the timeout
# shows that the check came before the computing.
# shellcheck disable=SC2034 # read by the groups
slow=(--kind codominant --ignore id --bandwidth 10 --crs none --cells 200 --permutations 1000000
  --threads 1 --quiet)

# refused NAME MESSAGE ARGS...: the slow run with ARGS stops with exit 5 and
# MESSAGE on stderr, well before it would have computed anything.
refused() {
  local name="$1" message="$2"; shift 2
  timeout 30 "$program" "$examples/codominant.csv" "${slow[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [[ $got == 5 ]] || fail "$name: exit $got, expected 5 (124: it computed instead of refusing)"
  grep -qF -- "$message" "$work/$name.err" || fail "$name: stderr lacks '$message': $(cat "$work/$name.err")"
}

# same_file NAME A B: A still holds what B holds.
same_file() { cmp -s "$2" "$3" || fail "$1: $2 was changed"; }

