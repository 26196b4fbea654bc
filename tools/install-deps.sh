#!/bin/sh
# Installs the Debian packages named on the command line that are missing.
#   install-deps.sh [--check | --try] PACKAGE...
# --check, or NO_DEPS=1 in the environment, installs nothing and only names
# what is missing (a packager, a non-Debian system); so does a user who is
# not root, who is told the apt-get line and stopped unless NO_DEPS=1.
# --try (make test) installs what it can and goes on without the rest,
# naming it: the tests that need it report themselves skipped.
only_check=${NO_DEPS:+1}
try=
case ${1-} in
  --check) only_check=1; shift ;;
  --try) try=1; shift ;;
esac
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "Not a Debian system: make sure the equivalents of these are installed: $*"
  exit 0
fi
missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ -n "$only_check" ]; then
  echo "Missing Debian packages (not installed, as asked):$missing"
  echo "Install them with:  sudo apt-get install$missing   (or: make deps)"
  exit 0
fi
# What is still missing, said for going on without it.
go_on() {
  left=""
  for p in $missing; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || left="$left $p"
  done
  echo "Could not install:$left"
  echo "Going on without them: the steps and tests that need them report themselves skipped."
  exit 0
}
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  # apt may be busy for a moment (another install, an update): try again.
  # With no archive to reach (no network) a retry does not help.
  attempts="1 2 3 4 5"
  [ -n "$try" ] && attempts=1
  for attempt in $attempts; do
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing && exit 0
    [ "$attempt" = "${attempts##* }" ] && break
    echo "apt-get failed; trying again in 10 s"
    sleep 10
  done
  if [ -n "$try" ]; then
    # One by one, whatever can be had (one missing package need not keep
    # out the rest).
    [ "$(echo $missing | wc -w)" -gt 1 ] &&
      for p in $missing; do DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null 2>&1; done
    go_on
  fi
  exit 1
elif [ -n "$try" ]; then
  echo "Missing Debian packages (not root, so not installed):$missing"
  echo "Install them with:  sudo apt-get install$missing"
  go_on
else
  echo "Missing Debian packages:$missing"
  echo "Install them with:  sudo apt-get install$missing"
  echo "(or run with NO_DEPS=1 to go on without them)"
  exit 1
fi
