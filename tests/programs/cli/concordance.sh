#!/usr/bin/env bash
# The concordance null (--null concordance; free is the default): the same bytes on any thread count, its
# record in run.json and the summary, blocks of linked loci from a VCF, the bundled sample's contact found
# (loci that change together) and a sample whose loci each change elsewhere
# left unflagged, and its refusals.
#   concordance.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

quiet=(--crs none --picture none --raster none --vectors none)
test=(--cells 40 --permutations 99 --seed 7 --null concordance)
run one-thread "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --threads 1 --tile 1000 --out "$work/t1"
run six-threads "$examples/codominant.csv" "${codo[@]}" "${test[@]}" --threads 6 --tile 3 --out "$work/t6"
for f in "$work"/t1/*; do
  [[ $(basename "$f") == run.json ]] && continue
  cmp -s "$f" "$work/t6/$(basename "$f")" || fail "$(basename "$f") differs between 1 and 6 threads"
done
python3 -c 'import json, sys
p = json.load(open(sys.argv[1]))["permutations"]
want = {"name": "concordance", "generator": "splitmix64-torus-v1", "blocks": 8, "block_bp": None}
sys.exit(p["null"] != want or p["generator"] != want["generator"] or p["strata"] is not None)' \
  "$work/t1/run.json" || fail "run.json's null: $(grep -A6 '"null"' "$work/t1/run.json")"
"$program" "$examples/codominant.csv" "${codo[@]}" "${test[@]}" "${quiet[@]}" --out "$work/summary" \
  >"$work/summary.out" || fail "summary run failed"
grep -qF "99 replicates of the concordance null (8 blocks)" "$work/summary.out" ||
  fail "the summary does not name the null: $(cat "$work/summary.out")"

# The contact x = 50 + 0.25 (y - 30): most cells within 5 km of it have q <
# 0.05, almost none beyond 25 km (`near` and `far` shares of the tested cells).
# 199 replicates: with 99, whose p cannot fall below 0.01, Benjamini-Hochberg
# needs a fifth of the cells at that floor before any q is below 0.05, and
# the contact's band holds a tenth of them.
shares() {
  awk -F, 'NR > 1 && $10 != "NA" {
      d = ($3 - (50 + 0.25 * ($4 - 30))) / sqrt(1 + 0.0625); if (d < 0) d = -d
      if (d <= 5) { near++; near_q += $10 < 0.05 }
      if (d > 25) { far++; far_q += $10 < 0.05 }
      all++; all_q += $10 < 0.05
    }
    END { printf "%.4f %.4f %.4f\n", near_q / near, far_q / far, all_q / all }' "$1"
}
run contact "$examples/codominant.csv" "${codo[@]}" "${quiet[@]}" --cells 40 --permutations 199 \
  --null concordance --out "$work/contact"
read -r near far _ <<<"$(shares "$work/contact/systemic.csv")"
awk -v n="$near" -v f="$far" 'BEGIN { exit !(n >= 0.8 && f <= 0.02) }' ||
  fail "the contact: $near of the cells near it with q < 0.05, $far of those far from it"
# Each locus moved on its own: every locus keeps its pattern, none its edge
# where the others have theirs. The free null flags most of the map, the
# concordance null nearly nothing.
python3 "$(dirname "${BASH_SOURCE[0]}")/shifted_loci.py" "$examples/codominant.csv" >"$work/shifted.csv"
run shifted "$work/shifted.csv" "${codo[@]}" "${quiet[@]}" --cells 40 --permutations 199 \
  --null concordance --out "$work/shifted"
read -r _ _ flagged <<<"$(shares "$work/shifted/systemic.csv")"
awk -v s="$flagged" 'BEGIN { exit !(s <= 0.02) }' || fail "shifted loci: $flagged of the cells with q < 0.05"
run shifted-free "$work/shifted.csv" "${codo[@]}" "${quiet[@]}" --cells 40 --permutations 199 --null free \
  --out "$work/shifted-free"
read -r _ _ flagged <<<"$(shares "$work/shifted-free/systemic.csv")"
awk -v s="$flagged" 'BEGIN { exit !(s >= 0.5) }' || fail "shifted loci, free null: only $flagged flagged"

# The free null unless another is asked for.
run default "$examples/codominant.csv" "${codo[@]}" "${quiet[@]}" --cells 10 --permutations 9 \
  --out "$work/default"
grep -qF '"name": "free"' "$work/default/run.json" || fail "the default null is not free"
# Blocks of linked loci from a VCF's positions: 40 SNPs 700 bp apart, in
# blocks of those less than 5000 bp after their block's first: 5 blocks of 8.
run blocks "$examples/snp.vcf" --coordinates "$examples/coordinates.csv" --bandwidth 10 "${quiet[@]}" \
  --cells 20 --permutations 19 --null concordance --null-block-bp 5000 --out "$work/blocks"
grep -qF '"blocks": 5,' "$work/blocks/run.json" && grep -qF '"block_bp": 5000' "$work/blocks/run.json" ||
  fail "--null-block-bp 5000: $(grep -A6 '"null"' "$work/blocks/run.json")"
with_regions "$examples/codominant.csv" "$work/regions.csv"
while IFS='|' read -r name code message args; do
  name="$(trim "$name")" code="$(trim "$code")" message="$(trim "$message")"
  [[ -z $name || $name == \#* ]] && continue
  read -ra extra <<<"$args"
  expect_error "$name" "$code" "$message" "${extra[@]}"
done <<CASES
# name             | code | message                                              | arguments
null-alone         | 2    | --null, --null-block-bp and --cluster-z apply to a permutation test | $examples/codominant.csv ${codo[*]} --null free
unknown-null       | 2    | --null: smooth not in {free,concordance}               | $examples/codominant.csv ${codo[*]} --permutations 9 --null smooth
strata-concordance | 2    | --strata restricts the free permutation              | $work/regions.csv ${codo[*]} --permutations 9 --strata region --null concordance
block-bp-table     | 2    | --null-block-bp groups loci by their positions: give a VCF/BCF or PLINK file | $examples/codominant.csv ${codo[*]} --permutations 9 --null-block-bp 1000
block-bp-free      | 2    | --null-block-bp groups loci for the concordance null, not for --null free | $examples/snp.vcf --coordinates $examples/coordinates.csv --bandwidth 10 --permutations 9 --null free --null-block-bp 1000
one-block          | 2    | --null-block-bp 100000 puts every locus in one block | $examples/snp.vcf --coordinates $examples/coordinates.csv --bandwidth 10 --permutations 9 --null concordance --null-block-bp 100000
one-locus          | 2    | --null concordance needs at least two loci, traits or blocks | $examples/codominant.csv ${codo[*]} --permutations 9 --null concordance --locus L1 --allele $(first_allele)
CASES
finish
