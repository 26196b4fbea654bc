#!/bin/sh
# e2e_save_error.sh — a save that fails says on stderr, in one line, which
# file and why, besides the game's error box; a save that works says nothing.
# Each reason: a directory, a FIFO, a settings directory that cannot be made,
# no permission, a full disk.
#   sh e2e_save_error.sh BINARY SOURCE_DIR
set -u
binary=$1
tmp=$(mktemp -d)
chmod 755 "$tmp"  # the player (nobody, when the test runs as root) must reach it
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
failures=0 skipped=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; skipped=$((skipped + 1)); }
# Past the title, "Save Settings" on the main menu, then a key for the box.
printf 'wait 2000\nkey Space tap\nwait 3000\nkey A tap\nwait 1500\nkey Space tap\nwait 500\n' >"$tmp/save.txt"

# What starts the game: nothing in front, or a command that runs the rest.
launcher=""

# expect NAME LINE [OPTION...]: runs the game in $tmp/NAME, whose stderr must be LINE alone.
expect() {
  name=$1 line=$2
  shift 2
  (cd "$tmp/$name" && XDG_CONFIG_HOME="$tmp/$name/config" $launcher "$binary" "$@" --script "$tmp/save.txt" \
     2>"$tmp/$name.err") || fail "$name: status $?"
  [ "$(cat "$tmp/$name.err")" = "$line" ] || fail "$name: stderr is '$(cat "$tmp/$name.err")', not '$line'"
}

# A mount namespace of its own (through a user namespace where not root),
# so that a small file system can be made for the test alone.
if [ "$(id -u)" = 0 ]; then
  namespace="unshare --mount"
else
  namespace="unshare --map-root-user --mount"
fi
# Runs the rest with $XDG_CONFIG_HOME/pimbly on a 64 KiB tmpfs filled to the last byte.
on_full_disk() {
  $namespace sh -c 'mount -t tmpfs -o size=64k pimbly-test "$1" || exit 99
    cat /dev/zero >"$1/filler" 2>/dev/null
    shift
    exec "$@"' sh "$XDG_CONFIG_HOME/pimbly" "$@"
}

mkdir -p "$tmp/works"
expect works ""
[ "$(cat "$tmp/works/config/pimbly/game.dat")" = "3 3" ] || fail "works: game.dat not saved"

# game.dat is a directory: mouse.dat is written, game.dat is not.
mkdir -p "$tmp/directory/config/pimbly/game.dat"
expect directory "pimbly: cannot save $tmp/directory/config/pimbly/game.dat: Is a directory"
[ "$(cat "$tmp/directory/config/pimbly/mouse.dat")" = "50 50" ] || fail "directory: mouse.dat not saved first"

# game.dat is a FIFO: refused without waiting for a reader.
mkdir -p "$tmp/fifo/config/pimbly"
mkfifo "$tmp/fifo/config/pimbly/game.dat"
expect fifo "pimbly: cannot save $tmp/fifo/config/pimbly/game.dat: not a plain file"
[ -p "$tmp/fifo/config/pimbly/game.dat" ] || fail "fifo: game.dat is no FIFO any more"

# The settings directory cannot be made: a file stands where it goes.
mkdir -p "$tmp/blocked"
: >"$tmp/blocked/file"
expect blocked "pimbly: cannot save $tmp/blocked/file/sub: Not a directory" --settings "$tmp/blocked/file/sub"

# A directory the player may not write; root, whom no mode stops, plays as nobody.
mkdir -p "$tmp/readonly/config/pimbly"
chmod 555 "$tmp/readonly/config/pimbly"
if [ "$(id -u)" != 0 ]; then
  expect readonly "pimbly: cannot save $tmp/readonly/config/pimbly/mouse.dat: Permission denied"
elif command -v setpriv >/dev/null 2>&1; then
  launcher="setpriv --reuid=65534 --regid=65534 --clear-groups"
  # The player runs a copy with its data here, where it may enter: the
  # build may lie in a directory closed to others.
  built=$binary
  if ! $launcher test -x "$binary"; then
    mkdir "$tmp/game"
    cp "$binary" "$tmp/game/" && cp -R "$(dirname "$binary")/data" "$tmp/game/" && chmod -R a+rX "$tmp/game"
    binary="$tmp/game/$(basename "$binary")"
  fi
  expect readonly "pimbly: cannot save $tmp/readonly/config/pimbly/mouse.dat: Permission denied"
  launcher=""
  binary=$built
else
  skip "readonly: setpriv is missing (Debian's util-linux brings it)"
fi

# A full disk: the settings directory on a small file system, filled.
mkdir -p "$tmp/full/config/pimbly"
if ! command -v unshare >/dev/null 2>&1; then
  skip "full: unshare is missing (Debian's util-linux brings it)"
elif ! $namespace sh -c 'mount -t tmpfs -o size=64k pimbly-test "$1"' sh "$tmp/full/config/pimbly" 2>/dev/null; then
  skip "full: no small file system here: it takes root or user namespaces"
else
  launcher=on_full_disk
  expect full "pimbly: cannot save $tmp/full/config/pimbly/mouse.dat: No space left on device"
  launcher=""
fi

[ $failures -eq 0 ] || exit 1
if [ $skipped -gt 0 ]; then
  echo "save errors: all good, $skipped case(s) skipped"
else
  echo "save errors: all good"
fi
