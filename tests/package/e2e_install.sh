#!/bin/sh
# e2e_install.sh — installs the build into a scratch DESTDIR with a prefix
# given only at install time, in the layout the build was configured with,
# checks what lands where, then runs the installed game from another
# directory (also moved, and in the other layout): it finds its data, keeps
# its settings under XDG_CONFIG_HOME, and leaves another program's game.dat
# in the current directory alone.
#   sh e2e_install.sh BINARY SOURCE_DIR
# PIMBLY_BINDIR and PIMBLY_DATA_DEST (set by CTest from the build) are the
# layout: bin and share/pimbly, or games and share/games/pimbly;
# PIMBLY_INSTALL_LICENSE (1 or 0) whether the licence goes in share/doc.
set -u
binary=$1
build=$(dirname "$binary")
bindir=${PIMBLY_BINDIR:-bin}
datadest=${PIMBLY_DATA_DEST:-share/pimbly}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The component keeps the build's own install_manifest.txt (make uninstall's
# list) as it was: this install writes install_manifest_Unspecified.txt.
stage="$tmp/stage"
if ! DESTDIR="$stage" cmake --install "$build" --prefix /usr --component Unspecified >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# ---- What goes where -------------------------------------------------------------
for f in "$bindir/pimbly" "$datadest/sphere.dat" "$datadest/intro.dat" \
         share/applications/pimbly.desktop share/metainfo/io.github.pimbly.pimbly.metainfo.xml \
         share/man/man6/pimbly.6 share/doc/pimbly/docs/files.md \
         share/icons/hicolor/16x16/apps/pimbly.png share/icons/hicolor/32x32/apps/pimbly.png \
         share/icons/hicolor/48x48/apps/pimbly.png share/icons/hicolor/64x64/apps/pimbly.png \
         share/icons/hicolor/128x128/apps/pimbly.png share/icons/hicolor/256x256/apps/pimbly.png; do
  [ -s "$stage/usr/$f" ] || fail "not installed: /usr/$f"
done
[ -x "$stage/usr/$bindir/pimbly" ] || fail "the binary is not executable"
# The licence only when asked: a distribution has its own copyright file.
case ${PIMBLY_INSTALL_LICENSE:-0} in
  1) [ -s "$stage/usr/share/doc/pimbly/LICENSE" ] || fail "not installed: /usr/share/doc/pimbly/LICENSE" ;;
  *) [ -e "$stage/usr/share/doc/pimbly/LICENSE" ] && fail "installed though not asked: /usr/share/doc/pimbly/LICENSE" ;;
esac
# Everything follows the prefix given at install time.
outside=$(cd "$stage" && find . -type f ! -path './usr/*')
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# ---- The installed game, started elsewhere -------------------------------------------
printf 'wait 300\nkey Escape tap\nwait 500\nmove 310 20\nwait 100\nsnap menu.png\nclick 208 160\nwait 1500\n' \
  >"$tmp/script.txt"
mkdir -p "$tmp/reference"
(cd "$tmp/reference" && XDG_CONFIG_HOME="$tmp/reference/cfg" "$binary" --script "$tmp/script.txt" --seed 5) \
  || fail "the build's own game"

# run NAME PROGRAM: runs PROGRAM in a fresh directory that holds another
# program's game.dat and mouse.dat, with a config home of its own.
run() {
  dir="$tmp/run-$1"
  mkdir -p "$dir/here"
  echo "not ours" >"$dir/here/game.dat"
  echo "not ours" >"$dir/here/mouse.dat"
  (cd "$dir/here" && XDG_CONFIG_HOME="$dir/config" "$2" --script "$tmp/script.txt" --seed 5 2>"$dir/err") \
    || fail "$1: status $?: $(cat "$dir/err")"
  [ -s "$dir/err" ] && fail "$1: said $(cat "$dir/err")"
  cmp -s "$dir/here/menu.png" "$tmp/reference/menu.png" || fail "$1: the main menu does not show as in the build"
  [ "$(cat "$dir/config/pimbly/game.dat" 2>/dev/null)" = "3 3" ] || fail "$1: game.dat not saved in XDG_CONFIG_HOME/pimbly"
  [ "$(cat "$dir/config/pimbly/mouse.dat" 2>/dev/null)" = "50 50" ] || fail "$1: mouse.dat not saved in XDG_CONFIG_HOME/pimbly"
  for f in game.dat mouse.dat; do
    [ "$(cat "$dir/here/$f")" = "not ours" ] || fail "$1: took the current directory's $f for its own"
  done
  # Asked for by name, the current directory serves all the same: its
  # game.dat, no numbers, reads as size 4 with 5 steps, saved as such.
  (cd "$dir/here" && XDG_CONFIG_HOME="$dir/config" "$2" --settings . --script "$tmp/script.txt" --seed 5) \
    || fail "$1 --settings .: status $?"
  [ "$(cat "$dir/here/game.dat")" = "4 5" ] || fail "$1: --settings . did not use game.dat there"
  return 0
}
run installed "$stage/usr/$bindir/pimbly"

# Moved as a whole, it still finds its data beside itself.
mv "$stage/usr" "$tmp/moved"
run moved "$tmp/moved/$bindir/pimbly"

# The other layout: bin/pimbly with share/pimbly, or games/pimbly with
# share/games/pimbly.
if [ "$bindir" = games ]; then other=bin; otherdata=share/pimbly; else other=games; otherdata=share/games/pimbly; fi
mkdir -p "$tmp/other/$other" "$(dirname "$tmp/other/$otherdata")"
mv "$tmp/moved/$bindir/pimbly" "$tmp/other/$other/pimbly"
mv "$tmp/moved/$datadest" "$tmp/other/$otherdata"
run "$other-layout" "$tmp/other/$other/pimbly"

[ $failures -eq 0 ] || exit 1
echo "install ($bindir, $datadest): all good"
