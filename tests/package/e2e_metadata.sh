#!/bin/sh
# e2e_metadata.sh — the installed desktop entry, AppStream file and manual
# page, as Debian's validators see them: not a word to say. Skipped (77)
# when a validator is missing.
#   sh e2e_metadata.sh BINARY SOURCE_DIR
set -u
binary=$1
build=$(dirname "$binary")
for need in desktop-file-validate:desktop-file-utils appstreamcli:appstream groff:groff mandoc:mandoc; do
  command -v "${need%:*}" >/dev/null ||
    { echo "SKIP: ${need%:*} is missing (Debian package ${need#*:}; make deps installs it)"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

stage="$tmp/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr --component Unspecified >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log"; echo "FAIL: cmake --install"; exit 1; }
share="$stage/usr/share"
desktop="$share/applications/pimbly.desktop"
metainfo="$share/metainfo/io.github.pimbly.pimbly.metainfo.xml"
man="$share/man/man6/pimbly.6"

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Categories=Game;LogicGame;' "$desktop" || fail "desktop entry categories"

# validate-tree also checks that the file is named after its component id
# and that the desktop entry it launches is there.
for how in "validate $metainfo" "validate-tree $stage/usr"; do
  out=$(appstreamcli $how --no-net --pedantic 2>&1) || fail "appstreamcli $how: $out"
  if printf '%s\n' "$out" | grep -q '^[EWIP]:'; then fail "appstreamcli $how: $out"; fi
done
grep -q '<id>io.github.pimbly.pimbly</id>' "$metainfo" || fail "metainfo: component id"
for control in pointing keyboard touch; do
  grep -q "<control>$control</control>" "$metainfo" || fail "metainfo: no <control>$control</control>"
done
grep -q '<keyword>' "$metainfo" || fail "metainfo: no keywords"

out=$(groff -man -ww -z "$man" 2>&1) || fail "groff failed"
[ -z "$out" ] || fail "groff: $out"
out=$(mandoc -Tlint "$man" 2>&1) || fail "mandoc -Tlint: $out"
[ -z "$out" ] || fail "mandoc -Tlint: $out"
for section in DESCRIPTION OPTIONS ENVIRONMENT FILES EXAMPLES 'SEE ALSO'; do
  grep -q "^\.SH \"*$section\"*\$" "$man" || fail "man page: no $section section"
done

# One version everywhere: the tree's (PIMBLY_VERSION, from the build) in
# --version and the manual page, its last release in the AppStream file.
version=$("$binary" --version) || fail "--version"
[ "$version" = "pimbly ${PIMBLY_VERSION-?}" ] || fail "--version says '$version', not 'pimbly ${PIMBLY_VERSION-?}'"
number=${version#pimbly }
grep -q "<release version=\"${number%%+*}\"" "$metainfo" || fail "metainfo release"
grep -q "^\.TH PIMBLY 6 .*\"pimbly $number\"" "$man" || fail "man page version"

[ $failures -eq 0 ] || exit 1
echo "metadata: all good"
