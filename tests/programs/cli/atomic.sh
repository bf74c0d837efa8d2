#!/usr/bin/env bash
# Output files appear whole or not at all.
#   atomic.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A rename that cannot succeed must leave no finished file and no temporary.
mkdir -p "$work/blocked/systemic.png"
"$program" "$examples/codominant.csv" "${codo[@]}" --out "$work/blocked" 2>"$work/blocked.err"
code=$?
[[ $code == 5 ]] || fail "blocked output: exit $code, expected 5"
grep -qF "a directory of that name is in the way" "$work/blocked.err" || fail "blocked output: $(cat "$work/blocked.err")"
left="$(ls -A "$work/blocked")"
[[ $left == systemic.png ]] || fail "blocked output left: $left"

finish
