#!/bin/sh
# e2e_install.sh — installs the build into a scratch DESTDIR with a prefix
# given only at install time, checks what lands where and that Debian's
# validators accept it, then runs the installed game from another directory
# (also moved, and in the games layout): it finds its data and keeps its
# settings under XDG_CONFIG_HOME.
#   sh e2e_install.sh BINARY SOURCE_DIR
set -u
binary=$1
build=$(dirname "$binary")
tmp=$(mktemp -d)
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$tmp/manifest.keep"
cleanup() {
  # A real install's list of files stays what it was, for `make uninstall`.
  if [ -f "$tmp/manifest.keep" ]; then cp "$tmp/manifest.keep" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in desktop-file-validate appstreamcli groff; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (make deps installs it)"; exit 1; }
done

stage="$tmp/stage"
if ! DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# ---- What goes where -------------------------------------------------------------
for f in bin/pimbly share/pimbly/sphere.dat share/pimbly/intro.dat \
         share/applications/pimbly.desktop share/metainfo/pimbly.metainfo.xml \
         share/man/man6/pimbly.6 share/doc/pimbly/LICENSE \
         share/icons/hicolor/16x16/apps/pimbly.png share/icons/hicolor/32x32/apps/pimbly.png \
         share/icons/hicolor/48x48/apps/pimbly.png share/icons/hicolor/64x64/apps/pimbly.png \
         share/icons/hicolor/128x128/apps/pimbly.png share/icons/hicolor/256x256/apps/pimbly.png; do
  [ -s "$stage/usr/$f" ] || fail "not installed: /usr/$f"
done
[ -x "$stage/usr/bin/pimbly" ] || fail "the binary is not executable"
# Everything follows the prefix given at install time.
outside=$(cd "$stage" && find . -type f ! -path './usr/*')
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# ---- The validators, with not a word to say ------------------------------------------
out=$(desktop-file-validate "$stage/usr/share/applications/pimbly.desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Categories=Game;LogicGame;' "$stage/usr/share/applications/pimbly.desktop" || fail "desktop entry categories"
out=$(appstreamcli validate --no-net "$stage/usr/share/metainfo/pimbly.metainfo.xml" 2>&1) || fail "appstreamcli: $out"
if printf '%s\n' "$out" | grep -q '^[EW]:'; then fail "appstreamcli: $out"; fi
out=$(groff -man -ww -z "$stage/usr/share/man/man6/pimbly.6" 2>&1) || fail "groff failed"
[ -z "$out" ] || fail "groff: $out"

# One version everywhere.
version=$("$stage/usr/bin/pimbly" --version) || fail "--version"
[ "$version" = "pimbly 1.0.0" ] || fail "--version says '$version'"
number=${version#pimbly }
grep -q "<release version=\"$number\"" "$stage/usr/share/metainfo/pimbly.metainfo.xml" || fail "metainfo release"
grep -q "^\.TH PIMBLY 6 .*\"pimbly $number\"" "$stage/usr/share/man/man6/pimbly.6" || fail "man page version"

# ---- The installed game, started elsewhere -------------------------------------------
printf 'wait 300\nkey Escape tap\nwait 500\nmove 310 20\nwait 100\nsnap menu.png\nclick 208 160\nwait 1500\n' \
  >"$tmp/script.txt"
mkdir -p "$tmp/reference"
(cd "$tmp/reference" && XDG_CONFIG_HOME="$tmp/reference/cfg" "$binary" --script "$tmp/script.txt" --seed 5) \
  || fail "the build's own game"

# run NAME PROGRAM: runs PROGRAM in a fresh directory with its own config home.
run() {
  dir="$tmp/run-$1"
  mkdir -p "$dir/here"
  (cd "$dir/here" && XDG_CONFIG_HOME="$dir/config" "$2" --script "$tmp/script.txt" --seed 5 2>"$dir/err") \
    || fail "$1: status $?: $(cat "$dir/err")"
  [ -s "$dir/err" ] && fail "$1: said $(cat "$dir/err")"
  cmp -s "$dir/here/menu.png" "$tmp/reference/menu.png" || fail "$1: the main menu does not show as in the build"
  [ "$(cat "$dir/config/pimbly/game.dat" 2>/dev/null)" = "3 3" ] || fail "$1: game.dat not saved in XDG_CONFIG_HOME/pimbly"
  [ "$(cat "$dir/config/pimbly/mouse.dat" 2>/dev/null)" = "50 50" ] || fail "$1: mouse.dat not saved in XDG_CONFIG_HOME/pimbly"
  [ -e "$dir/here/game.dat" ] && fail "$1: wrote game.dat into the current directory"
  [ -e "$dir/here/mouse.dat" ] && fail "$1: wrote mouse.dat into the current directory"
  return 0
}
run installed "$stage/usr/bin/pimbly"

# Moved as a whole, it still finds its data beside itself.
mv "$stage/usr" "$tmp/moved"
run moved "$tmp/moved/bin/pimbly"

# Debian's games layout: games/pimbly with share/games/pimbly.
mkdir -p "$tmp/games/games" "$tmp/games/share/games"
mv "$tmp/moved/bin/pimbly" "$tmp/games/games/pimbly"
mv "$tmp/moved/share/pimbly" "$tmp/games/share/games/pimbly"
run games-layout "$tmp/games/games/pimbly"

[ $failures -eq 0 ] || exit 1
echo "install: all good"
