# What every end-to-end test script of zonaris-map shares, sourced after it
# has set `group`: a scratch folder removed on exit, fail() to count a
# failure and go on, and finish to report the group's result.
work="$(mktemp -d /tmp/zonaris-map-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}

finish() {
  if ((failures > 0)); then
    echo "$failures failure(s) in group $group" >&2
    exit 1
  fi
  echo "group $group passed"
}
