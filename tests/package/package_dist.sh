#!/bin/sh
# package_dist.sh — the release tarball as make dist makes it, checked as a
# packager meets it: named and rooted by the version, the committed files
# less those marked export-ignore plus the recorded version, nothing
# writable by group or others, the same bytes when made again; unpacked
# where no git repository is, it configures with Debian's build flags,
# builds and passes its plain ctest with HOME=/nonexistent and (as root) no
# network, and writes nothing in the tree outside its build directory.
#   sh package_dist.sh SOURCE_DIR OUT_DIR
# OUT_DIR/tree keeps the unpacked tree and its build from one run to the
# next, so only what changed is built again; OUT_DIR/ctest.log is its ctest.
# A tarball that passed its last check byte for byte, with the same flags
# and this same script, is not built and tested again (OUT_DIR/passed).
set -u
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
tmp=$(mktemp -d "$out/check.XXXXXX")
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# ---- The tarball ------------------------------------------------------------------------
tarball=$(sh "$source_dir/packaging/dist.sh" "$tmp/made" | tail -1) || { echo "FAIL: dist.sh"; exit 1; }
eval "$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/cmake/version.cmake")"
top="pimbly-$version"
[ "$(basename "$tarball")" = "$top.tar.gz" ] || fail "named $(basename "$tarball"), not $top.tar.gz"
echo "tarball: $(basename "$tarball"), $(stat -c %s "$tarball") bytes"

# The committed files, less those under a path marked export-ignore.
git -C "$source_dir" ls-tree -r -t --name-only HEAD >"$tmp/paths"
git -C "$source_dir" check-attr --stdin export-ignore <"$tmp/paths" | sed -n 's/: export-ignore: set$//p' >"$tmp/ignored"
git -C "$source_dir" ls-tree -r --name-only HEAD |
  awk 'NR == FNR { ignored[$0] = 1; next }
       { p = $0; while (1) { if (p in ignored) next; if (p !~ /\//) break; sub(/\/[^\/]*$/, "", p) } print }' \
    "$tmp/ignored" - >"$tmp/kept"
{ cat "$tmp/kept"; echo packaging/version; } | sed "s|^|$top/|" | LC_ALL=C sort >"$tmp/expected"
tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort >"$tmp/files"
cmp -s "$tmp/files" "$tmp/expected" ||
  fail "the tarball is not the committed tree less export-ignore: $(diff "$tmp/expected" "$tmp/files" | grep '^[<>]' | head -5)"
for f in .ci/run .gitignore .gitattributes; do
  grep -qx "$top/$f" "$tmp/files" && fail "$f is in the tarball"
done
[ "$(tar -xzOf "$tarball" "$top/packaging/version")" = "$version $date" ] ||
  fail "packaging/version says '$(tar -xzOf "$tarball" "$top/packaging/version")', not '$version $date'"
writable=$(tar -tvzf "$tarball" | awk 'substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w" { print $1, $NF }')
[ -z "$writable" ] || fail "writable by group or others: $(echo "$writable" | head -3)"
# Made again from the same commit, the same bytes.
again=$(sh "$source_dir/packaging/dist.sh" "$tmp/again" | tail -1)
cmp -s "$tarball" "$again" || fail "two tarballs of one commit differ"

# ---- Unpacked: the tree of the last run takes what changed ------------------------------
mkdir "$tmp/unpacked"
tar -xzf "$tarball" -C "$tmp/unpacked"
new="$tmp/unpacked/$top"
[ -f "$new/CMakePresets.json" ] || { fail "no $top/ at the top"; exit 1; }
tree="$out/tree"
objdir=obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE 2>/dev/null || uname -m)
mkdir -p "$tree"
# A file new or changed comes over with the time of now, so that the build
# sees it; a file gone from the tarball goes. The build directory stays.
(cd "$new" && find . -type f) | while read -r f; do
  if ! cmp -s "$new/$f" "$tree/$f" || [ "$(stat -c %a "$new/$f")" != "$(stat -c %a "$tree/$f" 2>/dev/null)" ]; then
    mkdir -p "$(dirname "$tree/$f")"
    rm -f "$tree/$f"
    cp "$new/$f" "$tree/$f"
  fi
done
(cd "$tree" && find . -path "./$objdir" -prune -o -type f -print) | while read -r f; do
  [ -e "$new/$f" ] || rm -f "$tree/$f"
done
find "$tree" -mindepth 1 -type d -empty -not -path "$tree/$objdir*" -delete

# ---- As a packager builds it ------------------------------------------------------------
# Debian's flags as debhelper's cmake build system passes them (CPPFLAGS
# joined to the compilers' flags), on the command line so that each run
# takes them. dpkg-buildflags maps the tree away by the current directory.
cd "$tree"
if command -v dpkg-buildflags >/dev/null; then
  CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
  CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
else
  echo "dpkg-buildflags is missing (dpkg-dev): CMake's own flags"
  CFLAGS= CXXFLAGS= LDFLAGS=
fi
echo "CXXFLAGS: $CXXFLAGS"
# No network: a network namespace of its own, where root may make one; the
# loopback up, as a build chroot has it.
offline=
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  offline=1
  echo "network: cut (unshare -n)"
else
  echo "network: not cut (unshare -n needs root)"
fi
packager() {  # COMMAND...: with no home, no git repository around, no network
  set -- env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME \
    HOME=/nonexistent GIT_CEILING_DIRECTORIES="$out" "$@"
  if [ -n "$offline" ]; then
    unshare -n sh -c 'command -v ip >/dev/null && ip link set lo up; exec "$@"' sh "$@"
  else
    "$@"
  fi
}
# The same tarball, checked the same way, passed last time: its build and
# ctest would be those again (remove OUT_DIR/passed to check it anyway).
stamp=$( { sha256sum <"$tarball"; sha256sum <"$self"; echo "$CXXFLAGS|$LDFLAGS|$offline|$(id -u)"; } | sha256sum)
if [ -f "$out/passed" ] && [ "$(cat "$out/passed")" = "$stamp" ] && [ -s "$out/passed-ctest.log" ] && [ $failures -eq 0 ]; then
  cp "$out/passed-ctest.log" "$out/ctest.log"
  echo "unpacked: this tarball passed its last check as it is now (tree, flags and check the same)"
  sed -n '/^[0-9]*% tests passed/,$p' "$out/ctest.log" | sed '/^Label Time Summary:/,/^$/d' | sed 's/^/unpacked ctest (last check): /'
  echo "dist: all good"
  exit 0
fi
rm -f "$out/passed" "$out/passed-ctest.log"
packager cmake -S . -B "$objdir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$out/configure.log" 2>&1 ||
  { tail -30 "$out/configure.log"; fail "configure in the unpacked tree"; exit 1; }
# The build yields to tests running beside it (make test's other steps).
packager nice -n 10 cmake --build "$objdir" >"$out/build.log" 2>&1 ||
  { grep -E 'error|Error' "$out/build.log" | head -30; fail "build in the unpacked tree"; exit 1; }
warnings=$(grep -c 'warning:' "$out/build.log")
echo "built: $warnings compiler warnings (see $out/build.log)"
[ "$("$objdir/pimbly" --version)" = "pimbly $version" ] || fail "--version says '$("$objdir/pimbly" --version)'"
# Plain ctest in the build directory, at the caller's CTEST_PARALLEL_LEVEL;
# a failed test's output is kept for the summary.
(cd "$objdir" && packager ctest --output-on-failure) >"$out/ctest.log" 2>&1 || fail "ctest in the unpacked tree"
sed -n '/^[0-9]*% tests passed/,$p' "$out/ctest.log" | sed '/^Label Time Summary:/,/^$/d' | sed 's/^/unpacked ctest: /'
grep -q '^100% tests passed' "$out/ctest.log" || sed -n '/^The following tests FAILED:/,$p' "$out/ctest.log"

# ---- Nothing written outside the build directory ----------------------------------------
changed=$(diff -rq -x "$objdir" "$new" "$tree" 2>&1)
[ -z "$changed" ] || fail "written in the tree outside $objdir/: $(echo "$changed" | head -5)"

[ $failures -eq 0 ] || exit 1
cp "$out/ctest.log" "$out/passed-ctest.log"
echo "$stamp" >"$out/passed"
echo "dist: all good"
