#!/usr/bin/env bash
# The simulated boundary of the bundled samples shows where it was put, for
# each kind of data.
#   boundary.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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

finish
