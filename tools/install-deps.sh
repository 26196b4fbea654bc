#!/bin/sh
# Installs the Debian packages named on the command line that are missing.
#   install-deps.sh [--check] PACKAGE...
# --check, or NO_DEPS=1 in the environment, installs nothing and only names
# what is missing (a packager, a non-Debian system); so does a user who is
# not root, who is told the apt-get line and stopped unless NO_DEPS=1.
only_check=${NO_DEPS:+1}
if [ "${1-}" = --check ]; then
  only_check=1
  shift
fi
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
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  # apt may be busy for a moment (another install, an update): try again.
  for attempt in 1 2 3 4 5; do
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing && exit 0
    echo "apt-get failed; trying again in 10 s"
    sleep 10
  done
  exit 1
else
  echo "Missing Debian packages:$missing"
  echo "Install them with:  sudo apt-get install$missing"
  echo "(or run with NO_DEPS=1 to go on without them)"
  exit 1
fi
