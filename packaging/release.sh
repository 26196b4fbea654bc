#!/bin/sh
# release.sh — cuts a release: the changelog's "## Unreleased" becomes
# "## VERSION — DATE" under a fresh, empty "## Unreleased" for what comes
# next, packaging/release names VERSION and DATE, and both go into one
# commit, "Release VERSION", which is then the release commit.
#   sh packaging/release.sh VERSION [DATE]        (DATE: today, UTC)
# Run it on a clean checkout of the branch to release; it makes the commit
# and nothing else (no tag, no push).
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=${1-}
date=${2:-$(date -u +%Y-%m-%d)}
expr "$version" : '[0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*$' >/dev/null ||
  { echo "usage: sh packaging/release.sh VERSION [YYYY-MM-DD]   (VERSION: MAJOR.MINOR.PATCH)" >&2; exit 2; }
expr "$date" : '[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]$' >/dev/null && date -u -d "$date" >/dev/null 2>&1 ||
  { echo "release.sh: '$date' is not a date YYYY-MM-DD" >&2; exit 2; }

cd "$source_dir"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  { echo "release.sh: the checkout has uncommitted changes; commit or stash them first" >&2; exit 1; }
grep -q '^## Unreleased$' CHANGELOG.md ||
  { echo "release.sh: CHANGELOG.md has no '## Unreleased' section to release" >&2; exit 1; }
# A release says what it brings.
awk '/^## Unreleased$/ { on = 1; next } /^## / { on = 0 } on && NF { found = 1 } END { exit !found }' CHANGELOG.md ||
  { echo "release.sh: CHANGELOG.md's '## Unreleased' section is empty; say what the release brings" >&2; exit 1; }
if grep -q "^## $version " CHANGELOG.md; then
  echo "release.sh: CHANGELOG.md already has a section for $version" >&2; exit 1
fi

# The next changes have their heading waiting, so a build past the release
# finds its section (packaging/deb.sh).
sed -i "s/^## Unreleased\$/## Unreleased\n\n## $version — $date/" CHANGELOG.md
# The comment stays; the line says the new release (no commit: this one is it).
sed -i "s/^[0-9].*/$version $date/" packaging/release
git add CHANGELOG.md packaging/release
git commit -q -m "Release $version"
echo "released $version ($date) as $(git rev-parse --short HEAD):"
cmake -DSOURCE_DIR="$source_dir" -P cmake/version.cmake
