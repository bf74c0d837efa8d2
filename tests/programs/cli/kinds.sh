#!/usr/bin/env bash
# Every kind of data and of surface: codominant genotypes (joined and split
# alleles), dominant scores and quantitative traits, one trait, one locus, one
# allele, and the distance-based run on a grid written first.
#   kinds.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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
allele="$(first_allele)"
run allele "$examples/codominant.csv" "${codo[@]}" --locus L1 --allele "$allele" --out "$work/allele"
expect_files "$work/allele" "locus-L1-allele-$allele.csv"
# Distance-based: the grid first, then map distances of every admitted cell.
run grid "$examples/codominant.csv" --kind codominant --ignore id --cells 30 --out "$work/grid" --grid-only
expect_files "$work/grid" grid.csv
write_distances "$examples/codominant.csv" "$work/grid/grid.csv" "$work/dist.csv"
run distances "$examples/codominant.csv" "${codo[@]}" --cells 30 --distances "$work/dist.csv" \
  --out "$work/rg"
expect_files "$work/rg" systemic.csv systemic.png
awk -F, '$7 == 0 { found = 1 } END { exit !found }' "$work/rg/systemic.csv" || fail "distance-based run computed no cell"

finish
