#!/bin/sh
# home_untouched.sh — runs the suite's test binaries as a developer's shell
# would (HOME set, XDG_CONFIG_HOME not) with HOME an empty directory, and
# fails when anything appears in it: a test run keeps away from the real home.
#   sh home_untouched.sh WORKING_DIR TEST_BINARY...
set -u
workdir=$1
shift
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
home="$tmp/home"
mkdir "$home" "$tmp/logs" "$tmp/tmp"
# Tests that drop to nobody must reach their scratch files, as under /tmp.
chmod 755 "$tmp" && chmod 1777 "$tmp/tmp"
failures=0

jobs=${CTEST_PARALLEL_LEVEL:-4}
for test in "$@"; do printf '%s\n' "$test"; done |
  (cd "$workdir" && env -u XDG_CONFIG_HOME HOME="$home" TMPDIR="$tmp/tmp" \
     xargs -P "$jobs" -I{} sh -c 'b=$(basename "$1"); "$1" >"$2/$b.log" 2>&1 || echo "$b" >>"$2/failed"' sh {} "$tmp/logs")

if [ -s "$tmp/logs/failed" ]; then
  for b in $(cat "$tmp/logs/failed"); do
    echo "FAIL: $b failed with HOME=$home and no XDG_CONFIG_HOME:"
    tail -20 "$tmp/logs/$b.log"
  done
  failures=1
fi
left=$(cd "$home" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
  echo "FAIL: the tests wrote into HOME:"
  printf '%s\n' "$left"
  failures=1
fi
[ $failures -eq 0 ] || exit 1
echo "home untouched by $# test binaries"
