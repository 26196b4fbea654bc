#!/bin/sh
# dist.sh — the release tarball pimbly-VERSION.tar.gz of the committed tree
# (git archive of HEAD; what is not committed is not in it), its files under
# pimbly-VERSION/.
#   sh packaging/dist.sh [OUT_DIR]        (build-dist by default)
# Prints the tarball's path last.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$source_dir/build-dist}
git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "dist.sh: $source_dir is not a git checkout" >&2; exit 1; }
version=$(git -C "$source_dir" show HEAD:CMakeLists.txt | sed -n 's/^project(Pimbly VERSION \([0-9.]*\).*/\1/p')
mkdir -p "$out"
tarball="$(cd "$out" && pwd)/pimbly-$version.tar.gz"
# The files carry the commit's date, and gzip no name or date of its own:
# one commit, one tarball.
git -C "$source_dir" archive --format=tar --prefix="pimbly-$version/" HEAD | gzip -9n >"$tarball"
echo "$tarball"
