#!/bin/sh
# package_dist.sh — the release tarball, as make dist makes it: named and
# rooted by the version, exactly the committed files, and, unpacked
# elsewhere with no git around, it builds and passes make check.
#   sh package_dist.sh SOURCE_DIR
set -u
source_dir=$1
git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "SKIP: $source_dir is not a git checkout"; exit 77; }
tmp=$(mktemp -d)
# The unpacked tree's tests drop to nobody in places: it must reach them.
chmod 755 "$tmp"
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tarball=$(sh "$source_dir/packaging/dist.sh" "$tmp/out" | tail -1) || { echo "FAIL: dist.sh"; exit 1; }
version=$(git -C "$source_dir" show HEAD:CMakeLists.txt | sed -n 's/^project(Pimbly VERSION \([0-9.]*\).*/\1/p')
[ "$(basename "$tarball")" = "pimbly-$version.tar.gz" ] || fail "named $(basename "$tarball")"
echo "tarball: $(basename "$tarball"), $(stat -c %s "$tarball") bytes"

tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort >"$tmp/files"
git -C "$source_dir" ls-tree -r --name-only HEAD | sed "s|^|pimbly-$version/|" | LC_ALL=C sort >"$tmp/committed"
cmp -s "$tmp/files" "$tmp/committed" || fail "the tarball is not the committed tree: $(diff "$tmp/committed" "$tmp/files" | head -5)"
# Made again from the same commit, the same bytes.
again=$(sh "$source_dir/packaging/dist.sh" "$tmp/again" | tail -1)
cmp -s "$tarball" "$again" || fail "two tarballs of one commit differ"

# Unpacked where no git repository is, it builds and its tests pass.
mkdir "$tmp/unpacked"
tar -xzf "$tarball" -C "$tmp/unpacked"
tree="$tmp/unpacked/pimbly-$version"
[ -f "$tree/CMakePresets.json" ] || fail "no pimbly-$version/ at the top"
if ! GIT_CEILING_DIRECTORIES="$tmp" make -C "$tree" check NO_DEPS=1 >"$tmp/check.log" 2>&1; then
  tail -40 "$tmp/check.log"
  fail "make check in the unpacked tarball"
fi
grep -E '^(100% tests passed|[0-9]+% tests passed)' "$tmp/check.log" | sed 's/^/unpacked make check: /'

[ $failures -eq 0 ] || exit 1
echo "dist: all good"
