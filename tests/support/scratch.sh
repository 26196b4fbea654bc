#!/bin/sh
# scratch.sh — runs one test in a scratch home of its own, or skips it.
#   sh scratch.sh [--needs TOOL]... COMMAND [ARG]...
# HOME, XDG_CONFIG_HOME and TMPDIR become fresh directories under TMPDIR
# (which CTest points at the build's own scratch directory), removed when
# the test ends; PIMBLY_KEEP_SCRATCH=1 keeps them. A TOOL is a command, or
# a path when it holds a slash; when one is missing the test reports itself
# skipped (status 77, CTest's SKIP_RETURN_CODE) and does not run.
set -u
while [ "${1-}" = --needs ]; do
  tool=$2
  shift 2
  case $tool in
    */*) [ -e "$tool" ] || { echo "SKIP: $tool is missing"; exit 77; } ;;
    *) command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing (make deps installs it)"; exit 77; } ;;
  esac
done
base=${TMPDIR:-/tmp}
mkdir -p "$base"
root=$(mktemp -d "$base/test.XXXXXX") || exit 1
mkdir "$root/home" "$root/config" "$root/tmp"
# Tests that drop to another user (nobody) must reach their scratch files,
# as they would under /tmp.
chmod 755 "$root" && chmod 1777 "$root/tmp"
HOME=$root/home XDG_CONFIG_HOME=$root/config TMPDIR=$root/tmp "$@"
status=$?
if [ -n "${PIMBLY_KEEP_SCRATCH-}" ]; then
  echo "scratch kept: $root"
else
  # A test may leave a read-only directory behind; open it up to remove it.
  chmod -R u+rwx "$root" 2>/dev/null
  rm -rf "$root"
fi
exit $status
