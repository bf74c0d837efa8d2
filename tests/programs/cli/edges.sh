#!/usr/bin/env bash
# The map's top cells do not shine at the edge of the samples: on the bundled
# sample at bandwidth 10, a third of the top 5% of cells by raw magnitude lie
# in the 3-cell band along the mask's edge (18% of the cells), and at most a
# fifth by noise_scaled and by the test's z, which the pictures and ridges use.
#   edges.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

run edges "$examples/codominant.csv" "${codo[@]}" --crs none --permutations 99 --picture none \
  --raster none --vectors none --out "$work/edges"
shares="$(python3 "$(dirname "${BASH_SOURCE[0]}")/edge_shares.py" "$work/edges/systemic.csv")"
share() { awk -v name="$1" '$1 == name { print $2 }' <<<"$shares"; }
# The sample shows the bias the standardised surfaces remove.
awk -v s="$(share magnitude)" 'BEGIN { exit !(s > 0.2) }' || fail "raw magnitude: edge share $(share magnitude)"
for column in noise_scaled z; do
  awk -v s="$(share $column)" 'BEGIN { exit !(s <= 0.2) }' ||
    fail "$column: $(share $column) of the top 5% of cells in the edge band"
done
finish
