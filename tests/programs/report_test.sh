#!/usr/bin/env bash
# report.html in a real browser: headless Chromium loads the page of a tested
# run without a console error (the page's policy allows no network and no
# script, so anything it tried to fetch would be one), and decodes every
# embedded image; the page's bytes do not depend on the thread count.
#   report_test.sh PROGRAM EXAMPLES_DIR
set -uo pipefail
map="$1"
examples="$2"
group=report
source "$(dirname "${BASH_SOURCE[0]}")/script_harness.sh"

browser="${ZONARIS_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
if [[ -z "$browser" ]]; then
  echo "no chromium on PATH (Debian: chromium); skipping the browser check" >&2
  exit 77
fi
# Chromium refuses to start as root with its sandbox on; the users of the
# report are not root, so the sandbox is only turned off here.
sandbox=()
[[ "$(id -u)" -eq 0 ]] && sandbox=(--no-sandbox)
chromium_load() {  # URL: the DOM after load on stdout, Chromium's log (console included) on stderr
  timeout 120 "$browser" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile-$RANDOM" "${sandbox[@]}" --enable-logging=stderr --v=0 \
    --allow-file-access-from-files --virtual-time-budget=10000 --dump-dom "$1"
}

args=("$examples/codominant.csv" --kind codominant --ignore id --bandwidth 10 --crs none
  --permutations 49 --quiet)
"$map" "${args[@]}" --threads 1 --out "$work/one" || fail "the run on one thread failed"
"$map" "${args[@]}" --threads 4 --out "$work/four" || fail "the run on four threads failed"
page="$work/one/report.html"
[[ -s "$page" ]] || fail "no report.html"
cmp -s "$page" "$work/four/report.html" || fail "report.html differs between 1 and 4 threads"
grep -q '"report.html"' "$work/one/run.json" || fail "run.json does not list report.html"
for wanted in "systemic.png" "null.png" "Permutation test" "Monte Carlo standard error" "Boundary objects" \
  "bandwidth 10" "global p"; do
  grep -q "$wanted" "$page" || fail "report.html does not mention '$wanted'"
done

# The map's drawing record, beside its image: a colour bar, a legend with both
# outlines, and the bandwidth in the title.
python3 - "$page" <<'PY' || fail "report.html's drawing record of systemic.png lacks what the map shows"
import html, json, re, sys
page = open(sys.argv[1]).read()
records = [json.loads(html.unescape(r)) for r in re.findall(r'<figure data-record="([^"]*)"><img alt="systemic.png"', page)]
r = records[0]
assert r["colour_bar"] == "studentised statistic z", r
assert {"q < 0.05", "p_fwer < 0.05", "not significant"} <= set(r["legend"]), r
assert len(r["outlines"]) == 2 and "dashed" in r["outlines"][1], r
assert any("bandwidth 10" in line for line in r["title"]), r
assert r["numbered_objects"][:1] == [1], r  # the boundary objects are numbered
PY
chromium_load "file://$page" >"$work/dom.html" 2>"$work/console.log"
grep -q "Permutation test" "$work/dom.html" || fail "Chromium did not render the page: $(tail -3 "$work/console.log")"
if grep -E "CONSOLE|Refused to|Content Security Policy" "$work/console.log" >"$work/errors.txt"; then
  fail "console messages while loading the page: $(head -5 "$work/errors.txt")"
fi

# The same page with a checker appended (and the policy that forbids it
# dropped): it writes how many of the images decoded into the DOM.
checked="$work/checked.html"
sed -e '/Content-Security-Policy/d' -e 's|</body>|<script>window.addEventListener("load",()=>{const i=[...document.images];document.body.setAttribute("data-decoded",i.filter(m=>m.complete\&\&m.naturalWidth>0).length+"/"+i.length);});</script></body>|' \
  "$page" >"$checked"
chromium_load "file://$checked" >"$work/checked-dom.html" 2>/dev/null
decoded="$(grep -o 'data-decoded="[0-9]*/[0-9]*"' "$work/checked-dom.html" | grep -o '[0-9]*/[0-9]*')"
images="$(grep -o 'data:image/png;base64' "$page" | wc -l)"
[[ "$images" -ge 2 ]] || fail "report.html embeds $images images, expected the map and the null"
[[ "$decoded" == "$images/$images" ]] || fail "decoded images: '$decoded' of $images"

"$map" "${args[@]}" --report none --out "$work/none" || fail "the run with --report none failed"
[[ ! -e "$work/none/report.html" ]] || fail "--report none wrote report.html"
finish
