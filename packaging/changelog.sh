#!/bin/sh
# changelog.sh — Debian's changelog from CHANGELOG.md, on standard output:
# each released version's paragraphs and bullets its entries, signed with its
# date. A VERSION past RELEASE has the "Unreleased" section as its own, dated
# DATE (anything date -d reads: 2026-12-25, @1798156800); with that section empty or missing (just after a release) one entry
# says what the build is, as Debian wants one.
#   sh packaging/changelog.sh CHANGELOG.md VERSION RELEASE DATE MAINTAINER
set -eu
[ $# -eq 5 ] || { echo "usage: sh changelog.sh CHANGELOG.md VERSION RELEASE DATE MAINTAINER" >&2; exit 2; }
changelog=$1 version=$2 release=$3 date=$4 maintainer=$5
unreleased=
[ "$version" = "$release" ] || unreleased=$version
text=$(awk -v who="$maintainer" -v unreleased="$unreleased" -v unreleased_date="$date" \
    -v release="$release" '
  function flush() { if (item != "") { items[n++] = item; item = "" } }
  function close_version() {
    flush()
    if (v == "") return
    if (n == 0 && v == unreleased)
      items[n++] = "A build of the source after " release "; its changes are not yet described."
    printf "pimbly (%s) unstable; urgency=medium\n\n", v
    for (i = 0; i < n; i++) {
      cmd = "fmt -w 74 | sed \"1s/^/  * /; 2,\\$s/^/    /\""
      print items[i] | cmd
      close(cmd)
    }
    cmd = "date -u -R -d " d
    cmd | getline stamp
    close(cmd)
    printf "\n -- %s  %s\n\n", who, stamp
    v = ""; n = 0
  }
  /^## / {
    close_version()
    if ($2 == "Unreleased" && unreleased != "") { v = unreleased; d = unreleased_date; seen = 1 }
    else if ($2 ~ /^[0-9]/) {
      if (unreleased != "" && !seen) { v = unreleased; d = unreleased_date; seen = 1; close_version() }
      v = $2; d = $NF
    }
    next
  }
  v == "" { next }
  /^- /        { flush(); item = substr($0, 3); next }
  /^[ \t]*$/   { flush(); next }
  /^[ \t]/     { sub(/^[ \t]+/, ""); item = item " " $0; next }
               { if (item == "") item = $0; else item = item " " $0 }
  END { close_version() }
' "$changelog")
case $text in
  "pimbly ($version) "*) printf '%s\n' "$text" ;;
  *) echo "changelog.sh: $changelog has no section for $version" >&2; exit 1 ;;
esac
