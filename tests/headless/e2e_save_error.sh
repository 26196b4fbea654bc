#!/bin/sh
# e2e_save_error.sh — a save that fails says on stderr, in one line, which
# file and why, besides the game's error box; a save that works says nothing.
#   sh e2e_save_error.sh BINARY SOURCE_DIR
set -u
binary=$1
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Past the title, "Save Settings" on the main menu, then a key for the box.
printf 'wait 2000\nkey Space tap\nwait 3000\nkey A tap\nwait 1500\nkey Space tap\nwait 500\n' >"$tmp/save.txt"

# expect NAME LINE [OPTION...]: runs the game in $tmp/NAME, whose stderr must be LINE alone.
expect() {
  name=$1 line=$2
  shift 2
  (cd "$tmp/$name" && XDG_CONFIG_HOME="$tmp/$name/config" "$binary" "$@" --script "$tmp/save.txt" \
     2>"$tmp/$name.err") || fail "$name: status $?"
  [ "$(cat "$tmp/$name.err")" = "$line" ] || fail "$name: stderr is '$(cat "$tmp/$name.err")', not '$line'"
}

mkdir -p "$tmp/works"
expect works ""
[ "$(cat "$tmp/works/config/pimbly/game.dat")" = "3 3" ] || fail "works: game.dat not saved"

# game.dat is a directory: mouse.dat is written, game.dat is not.
mkdir -p "$tmp/directory/config/pimbly/game.dat"
expect directory "pimbly: cannot save $tmp/directory/config/pimbly/game.dat: Is a directory"
[ "$(cat "$tmp/directory/config/pimbly/mouse.dat")" = "50 50" ] || fail "directory: mouse.dat not saved first"

# The settings directory cannot be made: a file stands where it goes.
mkdir -p "$tmp/blocked"
: >"$tmp/blocked/file"
expect blocked "pimbly: cannot save $tmp/blocked/file/sub: Not a directory" --settings "$tmp/blocked/file/sub"

# A directory the player may not write (root may write anywhere).
if [ "$(id -u)" != 0 ]; then
  mkdir -p "$tmp/readonly/config/pimbly"
  chmod 555 "$tmp/readonly/config/pimbly"
  expect readonly "pimbly: cannot save $tmp/readonly/config/pimbly/mouse.dat: Permission denied"
fi

[ $failures -eq 0 ] || exit 1
echo "save errors: all good"
