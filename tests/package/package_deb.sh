#!/bin/sh
# package_deb.sh — builds the .deb as make deb does, then checks it as a
# Debian packager would: lintian with no error and no warning, the packaged
# binary hardened and stripped, what goes where, and the game, installed
# into a scratch root, plays as the build's own does.
#   sh package_deb.sh SOURCE_DIR NATIVE_BINARY BUILD_DIR
# BUILD_DIR is make deb's (build-deb/): its tree of the last run is built on.
set -u
source_dir=$1
native=$2
mkdir -p "$3"
build=$(cd "$3" && pwd)
tmp=$(mktemp -d "$build/check.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

deb=$(sh "$source_dir/packaging/deb.sh" "$build" | tail -1) || { echo "FAIL: deb.sh"; exit 1; }
eval "$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/cmake/version.cmake")"
[ "$(basename "$deb")" = "pimbly_${version}_$(dpkg --print-architecture).deb" ] || fail "named $(basename "$deb")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# ---- lintian: every tag is shown; errors and warnings fail ----------------------------
lintian --display-info --display-experimental --pedantic --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 ||
  fail "lintian found errors or warnings"
grep -v '^running with root privileges' "$tmp/lintian" | sed 's/^/lintian: /'

# ---- Fields and files -------------------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
case $(field Depends) in *libsdl2-2.0-0*libc6*|*libc6*libsdl2-2.0-0*) ;; *) fail "Depends: $(field Depends)" ;; esac
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||' >"$tmp/contents"
for f in usr/games/pimbly usr/share/games/pimbly/sphere.dat usr/share/games/pimbly/intro.dat \
         usr/share/applications/pimbly.desktop usr/share/metainfo/io.github.pimbly.pimbly.metainfo.xml \
         usr/share/man/man6/pimbly.6.gz usr/share/doc/pimbly/copyright usr/share/doc/pimbly/changelog.gz \
         usr/share/icons/hicolor/16x16/apps/pimbly.png usr/share/icons/hicolor/256x256/apps/pimbly.png; do
  grep -qx "$f" "$tmp/contents" || fail "not in the package: /$f"
done
# The licence is in the copyright file, not beside it.
grep -qx usr/share/doc/pimbly/LICENSE "$tmp/contents" && fail "LICENSE in /usr/share/doc/pimbly"
if grep -v -e '^usr/' -e '^$' "$tmp/contents" | grep -q .; then fail "outside /usr: $(grep -v '^usr/' "$tmp/contents")"; fi
dpkg-deb --contents "$deb" | awk '$2 != "root/root" {bad = 1} END {exit bad}' || fail "a file not owned by root"

# ---- Install into a scratch root --------------------------------------------------------
root="$tmp/root"
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/status"
  # The libraries are the host's: only this package is installed in the root.
  dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "$deb" >"$tmp/dpkg.log" 2>&1 ||
    { cat "$tmp/dpkg.log"; fail "dpkg -i into a scratch root"; }
  dpkg --root="$root" -s pimbly 2>/dev/null | grep -q '^Status: install ok installed' || fail "dpkg does not list it installed"
else
  dpkg-deb -x "$deb" "$root"
fi
game="$root/usr/games/pimbly"

# The packaged binary: hardened and stripped. bookworm's own C start files
# (Scrt1.o) carry no CET marks, so no program linked against them shows
# control-flow protection; it is asked for where they do.
cet=
readelf -n "$(gcc -print-file-name=Scrt1.o 2>/dev/null)" 2>/dev/null | grep -q 'IBT, SHSTK' || cet=--nocfprotection
hardening-check $cet "$game" >"$tmp/hardening" 2>&1 || fail "hardening-check"
sed 's/^/hardening-check: /' "$tmp/hardening"
[ -n "$cet" ] && echo "hardening-check: control flow integrity not asked: this system's Scrt1.o has no IBT/SHSTK mark"
if readelf -S "$game" | grep -q -e '\.symtab' -e '\.debug_'; then fail "the binary is not stripped"; fi

# The copyright is machine-readable; the changelog is Debian's, for this version.
head -1 "$root/usr/share/doc/pimbly/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright format"
if command -v dpkg-parsechangelog >/dev/null; then
  zcat "$root/usr/share/doc/pimbly/changelog.gz" >"$tmp/changelog"
  [ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] || fail "changelog version"
fi
zcat "$root/usr/share/man/man6/pimbly.6.gz" | grep -q '/usr/share/games/pimbly/sphere.dat' ||
  fail "the manual page does not name /usr/share/games/pimbly"

# ---- The installed game plays as the build's own does -----------------------------------
printf 'wait 300\nkey Escape tap\nwait 500\nmove 310 20\nwait 100\nsnap menu.png\nclick 208 160\nwait 1500\n' \
  >"$tmp/script.txt"
mkdir -p "$tmp/native" "$tmp/packaged"
(cd "$tmp/native" && HOME="$tmp/native" XDG_CONFIG_HOME="$tmp/native/cfg" "$native" --script "$tmp/script.txt" --seed 5) ||
  fail "the build's own game"
(cd "$tmp/packaged" && HOME="$tmp/packaged" XDG_CONFIG_HOME="$tmp/packaged/cfg" "$game" --script "$tmp/script.txt" --seed 5 2>"$tmp/err") ||
  fail "the packaged game: status $?: $(cat "$tmp/err")"
[ -s "$tmp/err" ] && fail "the packaged game said: $(cat "$tmp/err")"
cmp -s "$tmp/native/menu.png" "$tmp/packaged/menu.png" || fail "the packaged game's menu differs from the build's"
[ "$(cat "$tmp/packaged/cfg/pimbly/game.dat" 2>/dev/null)" = "3 3" ] || fail "the packaged game did not save its settings"

[ $failures -eq 0 ] || exit 1
echo "deb: all good"
