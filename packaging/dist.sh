#!/bin/sh
# dist.sh — the release tarball pimbly-VERSION.tar.gz of the committed tree
# (git archive of HEAD; what is not committed is not in it, nor what
# .gitattributes marks export-ignore), its files under pimbly-VERSION/, with
# the version recorded in packaging/version for a build with no git.
#   sh packaging/dist.sh [OUT_DIR]        (build-dist by default)
# Prints the tarball's path last.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$source_dir/build-dist}
git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "dist.sh: $source_dir is not a git checkout" >&2; exit 1; }
command -v cmake >/dev/null || { echo "dist.sh: cmake is missing" >&2; exit 1; }
# The version of HEAD, as the build says it (date: HEAD's commit date).
eval "$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/cmake/version.cmake")"
mkdir -p "$out"
out=$(cd "$out" && pwd)
tarball="$out/pimbly-$version.tar.gz"
recorded="$out/version"
printf '%s %s\n' "$version" "$date" >"$recorded"
# The files carry the commit's date, modes without group or other write
# (tar.umask), and gzip no name or date of its own: one commit, one tarball.
git -C "$source_dir" -c tar.umask=0022 archive --format=tar \
  --prefix="pimbly-$version/packaging/" --add-file="$recorded" \
  --prefix="pimbly-$version/" HEAD | gzip -9n >"$tarball"
rm -f "$recorded"
echo "$tarball"
