#!/bin/sh
# scratch.sh — runs one test in a scratch home of its own, or skips it.
#   sh scratch.sh [--needs TOOL[=WHERE]]... [--home] COMMAND [ARG]...
# HOME, XDG_CONFIG_HOME and TMPDIR become fresh directories under TMPDIR
# (which CTest points at the build's own scratch directory), removed when
# the test ends; PIMBLY_KEEP_SCRATCH=1 keeps them. A TOOL is a command, or
# a path when it holds a slash; when one is missing the test reports itself
# skipped (status 77, CTest's SKIP_RETURN_CODE), saying WHERE it comes from
# (the Debian package), and does not run.
# --home runs the test as a developer's shell would, HOME set and
# XDG_CONFIG_HOME not, and fails it when anything appears in HOME: a test
# keeps away from the home of whoever runs it.
set -u
home_check=
while :; do
  case ${1-} in
    --needs)
      tool=${2%=*}
      where=
      [ "$tool" = "$2" ] || where=" (${2##*=})"
      shift 2
      case $tool in
        */*) [ -e "$tool" ] || { echo "SKIP: $tool is missing$where"; exit 77; } ;;
        *) command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing$where"; exit 77; } ;;
      esac ;;
    --home) home_check=1; shift ;;
    *) break ;;
  esac
done

# Every test starts here, so it starts few processes: builtins where a
# builtin will do.

# Tests that drop to another user (nobody) must reach their scratch files,
# as they would under /tmp. Where the build lies in a directory others may
# not enter (a checkout in a private directory), root's scratch goes to the
# system's temporary directory instead. (/ belongs to root: -O is "am I root".)
base=${TMPDIR:-/tmp}
[ -d "$base" ] || mkdir -p "$base"
if [ -O / ] && command -v setpriv >/dev/null 2>&1 &&
   ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$base" 2>/dev/null; then
  base=/tmp
fi
# mkdir makes a new directory or fails, so a name by this shell's process
# number is ours alone; mktemp only when one is left over from a killed run.
root=$base/test.$$
if ! mkdir -m 755 "$root" 2>/dev/null; then
  root=$(mktemp -d "$base/test.XXXXXX") && chmod 755 "$root" || exit 1
fi
mkdir "$root/home" "$root/config" && mkdir -m 1777 "$root/tmp" || exit 1
if [ -n "$home_check" ]; then
  unset XDG_CONFIG_HOME
  HOME=$root/home TMPDIR=$root/tmp "$@"
else
  HOME=$root/home XDG_CONFIG_HOME=$root/config TMPDIR=$root/tmp "$@"
fi
status=$?
if [ -n "$home_check" ]; then
  for f in "$root"/home/* "$root"/home/.[!.]* "$root"/home/..?*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    echo "FAIL: the test wrote into HOME (XDG_CONFIG_HOME unset):"
    (cd "$root/home" && find . -mindepth 1 | sort)
    status=1
    break
  done
fi
if [ -n "${PIMBLY_KEEP_SCRATCH-}" ]; then
  echo "scratch kept: $root"
else
  # A test may leave a read-only directory behind; open it up to remove it.
  rm -rf "$root" 2>/dev/null || { chmod -R u+rwx "$root" 2>/dev/null; rm -rf "$root"; }
fi
exit $status
