#!/usr/bin/env bash
# The genotype files users hold (VCF, bgzipped VCF, genepop, PLINK) map to
# the bytes of the same sample as a table; unmatched IDs and site filters are
# reported, and malformed files are refused with the file, line and field.
#   formats.sh PROGRAM EXAMPLES_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Each sample as a table and as the genotype files users hold maps to the
# same bytes: microsatellites as VCF and genepop, SNPs as VCF, bgzipped VCF
# made by hand (plain gzip, which htslib also reads) and PLINK.
coords=(--coordinates "$examples/coordinates.csv")
gzip -c "$examples/snp.vcf" >"$work/snp.vcf.gz"
run micro-table "$examples/codominant.csv" "${codo[@]}" --out "$work/micro-table" --picture none
run snp-table "$examples/snp.csv" "${codo[@]}" --out "$work/snp-table" --picture none
for form in codominant.vcf codominant.gen snp.vcf snp.bed "$work/snp.vcf.gz"; do
  path="$form"
  [[ $form == /* ]] || path="$examples/$form"
  name="$(basename "$form")"
  base=micro-table
  [[ $name == snp* ]] && base=snp-table
  run "$name" "$path" "${coords[@]}" --bandwidth 10 --out "$work/map-$name" --picture none
  cmp -s "$work/$base/systemic.csv" "$work/map-$name/systemic.csv" || fail "$name maps otherwise than its table"
done
# --format overrides the extension; the PLINK prefix alone names the fileset.
cp "$examples/codominant.gen" "$work/micro.txt"
run format "$work/micro.txt" --format genepop "${coords[@]}" --bandwidth 10 --out "$work/format" --picture none
cmp -s "$work/micro-table/systemic.csv" "$work/format/systemic.csv" || fail "--format genepop maps otherwise"
run prefix "$examples/snp" --format plink "${coords[@]}" --bandwidth 10 --out "$work/prefix" --picture none
cmp -s "$work/snp-table/systemic.csv" "$work/prefix/systemic.csv" || fail "a PLINK prefix maps otherwise"
# Unmatched IDs on either side are reported, and the run goes on.
{ head -n 150 "$examples/coordinates.csv"; echo "stray,1,1"; } >"$work/some.csv"
run some "$examples/snp.vcf" --coordinates "$work/some.csv" --bandwidth 10 --out "$work/some" --picture none
grep -qF "49 individuals (ind150, ind151, ind152, ind153, ind154, ...) of $examples/snp.vcf have no coordinates" \
  "$work/some.err" || fail "unmatched genotypes not reported: $(cat "$work/some.err")"
grep -qF "1 ID (stray) of $work/some.csv names no individual" "$work/some.err" || fail "stray ID not reported"
run filters "$examples/snp.vcf" "${coords[@]}" --pass-only --min-maf 0.1 --max-missing 0.05 \
  --bandwidth 10 --out "$work/filters" --picture none
grep -qF "sites kept; left out:" "$work/filters.err" || fail "filtered sites not reported"
# Thinning keeps the first site and then each one at least D bp after the last
# kept on its chromosome, the same sites from a VCF as from its PLINK fileset
# (the sample's SNPs lie 700 bp apart: every eighth one is kept at 5 kb).
for form in snp.vcf snp.bed; do
  run "thin-${form%.*}-${form#*.}" "$examples/$form" "${coords[@]}" --thin-bp 5000 --bandwidth 10 \
    --out "$work/thin-$form" --picture none --report none
  grep -qF "5 of 40 sites kept; left out: 35 within 5000 bp of the last site kept on their chromosome (--thin-bp)" \
    "$work/thin-${form%.*}-${form#*.}.err" || fail "$form: thinning not reported: $(cat "$work/thin-${form%.*}-${form#*.}.err")"
done
cmp -s "$work/thin-snp.vcf/systemic.csv" "$work/thin-snp.bed/systemic.csv" ||
  fail "thinned VCF and PLINK forms differ"
expect_error thin-genepop 2 "--thin-bp applies to VCF/BCF and PLINK files" "$examples/codominant.gen" \
  "${coords[@]}" --thin-bp 100 --bandwidth 10
# Malformed files name the file, the line or record, and the field.
{ head -n 6 "$examples/snp.vcf"; head -n 7 "$examples/snp.vcf" | tail -n 1 | cut -f 1-20; } >"$work/cut.vcf"
printf 't\nL1\nL2\nPop\na, 101102 0102\nb, 103103 103101\n' >"$work/mixed.gen"
cp "$examples/snp.bim" "$work/short.bim"
cp "$examples/snp.fam" "$work/short.fam"
head -c 1000 "$examples/snp.bed" >"$work/short.bed"
expect_error cut-vcf 3 "cut.vcf:7: truncated record: 20 tab-separated fields" "$work/cut.vcf" "${coords[@]}" --bandwidth 5
expect_error mixed-gen 3 "mixed.gen:6: locus 'L2' (genotype 2): '103101' has 3-digit codes" \
  "$work/mixed.gen" "${coords[@]}" --bandwidth 5
expect_error short-bed 3 "short.bed: 1000 bytes, but 40 variants of 198 individuals need" \
  "$work/short.bed" "${coords[@]}" --bandwidth 5
expect_error no-coordinates 2 "holds no map positions" "$examples/snp.vcf" --bandwidth 5
expect_error table-coordinates 2 "--coordinates applies to genotype files" "$examples/snp.csv" \
  "${codo[@]}" "${coords[@]}"
expect_error vcf-kind 2 "holds codominant genotypes, not --kind dominant" "$examples/snp.vcf" \
  --kind dominant "${coords[@]}" --bandwidth 5
expect_error no-kind 2 "--kind is required for a table" "$examples/snp.csv" --bandwidth 5
expect_error pass-genepop 2 "--pass-only applies to VCF and BCF" "$examples/codominant.gen" \
  "${coords[@]}" --pass-only --bandwidth 5

finish
