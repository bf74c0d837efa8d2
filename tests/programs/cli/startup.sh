# What a run loads. --version, --help and a run that writes only tables (and
# its report) in plain coordinates never open the GIS and drawing plugin, so
# never map GDAL, PROJ or cairo; a run that draws, writes a raster or declares
# a CRS opens it; and a program without its plugin still runs what needs none,
# and says which file it looked for when a run needs it, leaving no output.
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

dominant=("$examples/dominant.csv" --kind dominant --ignore id --bandwidth 10 --cells 20 --quiet)
tables_only=(--raster none --vectors none --picture none)

# opened NAME ARGS...: the shared objects the program opened, one a line, as
# the dynamic loader traces them (LD_DEBUG=files, one file per process).
opened() {
  local name="$1"; shift
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/$name.ld" "$program" "$@" >"$work/$name.out" \
    2>"$work/$name.err" || fail "$name: exit $? for: $*"
  sed -n 's/^ *[0-9]*:[[:space:]]*file=\([^ ]*\) .*/\1/p' "$work/$name.ld".* | sort -u
}

heavy='zonaris-map-gis\.so|libgdal\.|libproj\.|libcairo\.|libfontconfig\.'

# name | arguments | whether the plugin is opened
while IFS='|' read -r name args wanted; do
  name="$(trim "$name")"
  wanted="$(trim "$wanted")"
  read -r -a extra <<<"$args"
  case "$name" in
    version | help) arguments=("${extra[@]}") ;;
    *) arguments=("${dominant[@]}" "${extra[@]}" --out "$work/out-$name") ;;
  esac
  libraries="$(opened "$name" "${arguments[@]}")"
  if [[ $wanted == no ]] && grep -qE "$heavy" <<<"$libraries"; then
    fail "$name: opened $(grep -E "$heavy" <<<"$libraries" | tr '\n' ' ')"
  fi
  if [[ $wanted == yes ]] && ! grep -q 'zonaris-map-gis\.so' <<<"$libraries"; then
    fail "$name: did not open the plugin"
  fi
done <<EOF_CASES
version  | --version                                                 | no
help     | --help                                                    | no
tables   | --crs none ${tables_only[*]}                              | no
hull     | --crs none --mask hull ${tables_only[*]}                  | no
picture  | --crs none --raster none --vectors none --report none     | yes
raster   | --crs none --raster tif --vectors none --picture none     | yes
crs      | --crs EPSG:32633 ${tables_only[*]}                        | yes
EOF_CASES

# The program alone in a folder, without its plugin.
mkdir -p "$work/bin"
cp "$program" "$work/bin/zonaris-map"
alone="$work/bin/zonaris-map"
"$alone" "${dominant[@]}" --crs none "${tables_only[@]}" --out "$work/alone" 2>"$work/alone.err" ||
  fail "without the plugin, a run of tables only failed: $(cat "$work/alone.err")"
cmp -s "$work/alone/systemic.csv" "$work/out-tables/systemic.csv" ||
  fail "without the plugin, the table differs from the one written beside it"
program="$alone" expect_error missing 1 "cannot load the GIS and drawing plugin $work/bin/" \
  "${dominant[@]}" --crs none --picture png
grep -qF "zonaris-map-gis.so" "$work/missing.err" || fail "missing: the plugin's file is not named"
finish
