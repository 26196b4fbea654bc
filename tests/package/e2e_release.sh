#!/bin/sh
# e2e_release.sh — cutting a release in a scratch repository made of the
# release's own scripts: make release's commit dates the Unreleased section
# and leaves a fresh, empty one; an empty section is not released; the next
# commit is a later version whose Debian changelog has an entry of its own,
# whether its Unreleased section is written, empty or missing. Skipped (77)
# without git.
#   sh e2e_release.sh BINARY SOURCE_DIR
set -u
source_dir=$2
command -v git >/dev/null || { echo "SKIP: git is missing (Debian package git)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@pimbly.invalid
export GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@pimbly.invalid
who="M <m@pimbly.invalid>"

repo="$tmp/repo"
mkdir -p "$repo/packaging" "$repo/cmake"
cp "$source_dir/packaging/release.sh" "$source_dir/packaging/changelog.sh" "$repo/packaging/"
cp "$source_dir/cmake/version.cmake" "$repo/cmake/"
printf '# release — the last release\n1.0.0 2026-01-01\n' >"$repo/packaging/release"
cat >"$repo/CHANGELOG.md" <<'MD'
# Changelog

## Unreleased

- A new thing, told over
  two lines.

## 1.0.0 — 2026-01-01

- The first.
MD
cd "$repo"
git init -q . && git add -A && git commit -q -m "Release 1.0.0" || { echo "FAIL: git init"; exit 1; }
printf 'one\n' >notes && git add notes && git commit -q -m "A change" || { echo "FAIL: git commit"; exit 1; }
version() { cmake -DSOURCE_DIR="$repo" -P cmake/version.cmake | sed 's/^version=\([^ ]*\) .*/\1/'; }
case $(version) in 1.0.0+git1.*) ;; *) fail "a commit after 1.0.0 says $(version)" ;; esac

# ---- The release commit --------------------------------------------------------------
sh packaging/release.sh 1.1.0 2026-02-02 >"$tmp/release.log" 2>&1 || { cat "$tmp/release.log"; fail "release.sh 1.1.0"; }
[ "$(git log -1 --format=%s)" = "Release 1.1.0" ] || fail "the release commit is '$(git log -1 --format=%s)'"
[ "$(version)" = 1.1.0 ] || fail "the release commit says $(version)"
sed -n 3,6p CHANGELOG.md >"$tmp/head"
printf '## Unreleased\n\n## 1.1.0 — 2026-02-02\n\n' | cmp -s - "$tmp/head" ||
  { fail "the changelog after the release starts:"; cat "$tmp/head"; }
[ -z "$(git status --porcelain)" ] || fail "release.sh left changes: $(git status --porcelain)"

# Nothing under Unreleased: nothing to release, and no commit made.
head_before=$(git rev-parse HEAD)
if sh packaging/release.sh 1.2.0 2026-03-03 >"$tmp/empty.log" 2>&1; then fail "an empty Unreleased section was released"; fi
grep -q "empty" "$tmp/empty.log" || { fail "the refusal does not say why:"; cat "$tmp/empty.log"; }
[ "$(git rev-parse HEAD)" = "$head_before" ] && [ -z "$(git status --porcelain)" ] || fail "a refused release changed the tree"

# ---- A build after it: its own entry, however far the changelog has got -------------
printf 'two\n' >>notes && git commit -q -am "After the release"
later=$(version)
case $later in 1.1.0+git1.*) ;; *) fail "a commit after 1.1.0 says $later" ;; esac
entry() {  # CHANGELOG → the first version and its first entry
  sh packaging/changelog.sh "$1" "$later" 1.1.0 2026-02-03 "$who" >"$tmp/debian" 2>"$tmp/err" ||
    { cat "$tmp/err"; echo "changelog.sh failed"; return; }
  if command -v dpkg-parsechangelog >/dev/null; then
    dpkg-parsechangelog -l "$tmp/debian" -S Version
  else
    sed -n '1s/^pimbly (\([^)]*\)).*/\1/p' "$tmp/debian"
  fi
  sed -n '3p' "$tmp/debian"
}
cp CHANGELOG.md "$tmp/empty.md"
sed '/^## Unreleased$/,/^## 1/{/^## 1/!d}' CHANGELOG.md >"$tmp/missing.md"
sed 's/^## Unreleased$/## Unreleased\n\n- Written./' CHANGELOG.md >"$tmp/written.md"
for case in "empty:  * A build of the source after 1.1.0; its changes are not yet described." \
            "missing:  * A build of the source after 1.1.0; its changes are not yet described." \
            "written:  * Written."; do
  name=${case%%:*}
  expect=$(printf '%s\n%s' "$later" "${case#*:}")
  got=$(entry "$tmp/$name.md")
  [ "$got" = "$expect" ] || fail "$name Unreleased section: the Debian changelog starts '$got', not '$expect'"
done
# Signed at a time on the release's own day, the later entry is dated after it.
sh packaging/changelog.sh "$tmp/empty.md" "$later" 1.1.0 "@$(date -u -d '2026-02-02 13:00' +%s)" "$who" >"$tmp/debian"
[ "$(sed -n 's/^ -- .*  //p' "$tmp/debian" | head -2 | tr '\n' '|')" = \
  "Mon, 02 Feb 2026 13:00:00 +0000|Mon, 02 Feb 2026 00:00:00 +0000|" ] ||
  { fail "the dates of the first two entries:"; grep '^ -- ' "$tmp/debian"; }
# The released versions follow, each once, with the release's own entries.
sh packaging/changelog.sh "$tmp/missing.md" "$later" 1.1.0 2026-02-03 "$who" >"$tmp/debian"
[ "$(grep -c '^pimbly (' "$tmp/debian")" = 3 ] || { fail "versions in the Debian changelog:"; grep '^pimbly (' "$tmp/debian"; }
grep -q '^  \* A new thing, told over two lines\.$' "$tmp/debian" || fail "1.1.0's entry is not one line"
# A version the changelog does not have is refused.
if sh packaging/changelog.sh "$tmp/empty.md" 2.0.0 2.0.0 2026-02-03 "$who" >/dev/null 2>&1; then
  fail "a version with no section gave a changelog"
fi

[ $failures -eq 0 ] && echo "release: all checks passed"
exit $((failures > 0))
