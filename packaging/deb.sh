#!/bin/sh
# deb.sh — builds the binary package pimbly_VERSION_ARCH.deb with dpkg-deb:
# Debian's games layout, dpkg-buildflags' hardened flags, stripped, Depends
# from dpkg-shlibdeps, the machine-readable copyright, and the changelog and
# manual page compressed.
#   sh packaging/deb.sh [BUILD_DIR]        (build-deb by default)
# Prints the package's path last. Needs cmake, a compiler and dpkg-dev.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=${1:-$source_dir/build-deb}
mkdir -p "$build"
build=$(cd "$build" && pwd)
for tool in cmake dpkg-buildflags dpkg-shlibdeps dpkg-deb strip gzip; do
  command -v $tool >/dev/null || { echo "deb.sh: $tool is missing (dpkg-dev, binutils)" >&2; exit 1; }
done

# The tree's version (cmake/version.cmake): the release's, or one past it.
eval "$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/cmake/version.cmake")"
arch=$(dpkg --print-architecture)
package="$build/pimbly_${version}_${arch}.deb"
maintainer="The Pimbly developers <pimbly@pimbly.invalid>"
# Every date in the package is the last commit's (or the release's), so two
# builds of one tree give the same bytes.
if [ -z "${SOURCE_DATE_EPOCH-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(date -u -d "$date" +%s)
fi
export SOURCE_DATE_EPOCH

# ---- Build: Debian's flags, as debhelper's cmake build system passes them ------------
# dpkg-buildflags maps the source directory away from the binary by the
# current directory, so it runs there.
cd "$source_dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
# Stack clash and branch protection joined hardening=+all after bookworm's
# dpkg (1.22); hardening-check asks for them, so older dpkgs get them here.
extra=
case $CXXFLAGS in *-fstack-clash-protection*) ;; *) extra=-fstack-clash-protection ;; esac
case $arch:$CXXFLAGS in
  amd64:*-fcf-protection*|arm64:*-mbranch-protection*) ;;
  amd64:*) extra="$extra -fcf-protection" ;;
  arm64:*) extra="$extra -mbranch-protection=standard" ;;
esac
CFLAGS="$CFLAGS $extra"
CXXFLAGS="$CXXFLAGS $extra"
export CFLAGS CXXFLAGS LDFLAGS
# The flags on the command line, not from the environment, so that the tree
# of the last build is built on (only what changed) with this build's flags.
# ccache where it is installed.
cmake -S "$source_dir" -B "$build/tree" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DPIMBLY_GAMES_LAYOUT=ON -DPIMBLY_TESTS=OFF -DPIMBLY_WERROR=OFF -DPIMBLY_INSTALL_LICENSE=OFF -DPIMBLY_CCACHE=ON \
  >"$build/configure.log"
cmake --build "$build/tree" --target pimbly icons >"$build/build.log"

# ---- The tree of the package --------------------------------------------------------
root="$build/root"
rm -rf "$root"
DESTDIR="$root" cmake --install "$build/tree" --prefix /usr >"$build/install.log"
doc="$root/usr/share/doc/pimbly"
# The licence is in copyright (CMake installs none); the changelog becomes
# Debian's own.
rm -f "$doc/CHANGELOG.md"
cp "$here/copyright" "$doc/copyright"
gzip -9n "$doc/README.md" "$doc/docs/"*.md
gzip -9n "$root/usr/share/man/man6/pimbly.6"

# The Debian changelog, from CHANGELOG.md (packaging/changelog.sh).
# A later build's entry is signed at its commit's time, after the release's
# midnight even on the release's own day: Debian's dates only go forward.
# (changelog.sh refuses a changelog without this version's section.)
sh "$here/changelog.sh" "$source_dir/CHANGELOG.md" "$version" "$release" "@$SOURCE_DATE_EPOCH" "$maintainer" \
  >"$doc/changelog"
gzip -9n "$doc/changelog"

# Stripped as dh_strip does it.
strip --remove-section=.comment --remove-section=.note "$root/usr/games/pimbly"

# ---- Control --------------------------------------------------------------------------
mkdir -p "$root/DEBIAN" "$build/shlibs/debian"
printf 'Source: pimbly\n\nPackage: pimbly\nArchitecture: any\n' >"$build/shlibs/debian/control"
depends=$(cd "$build/shlibs" && dpkg-shlibdeps -O "$root/usr/games/pimbly" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: pimbly
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: games
Priority: optional
Description: puzzle game of faces that flip with their neighbours
 Clicking a face flips it and its neighbours above, below, left and right.
 Knock every face out in as few clicks as you can. Every board is made so
 that its shortest solution takes exactly the number of steps you chose, on
 boards of three to five faces a side; a hint plays the next move of a
 shortest solution, and the game rates your result when the board is
 cleared.
 .
 It is played with the mouse, a touch screen or the keyboard alone, in a
 window or full screen.
EOF
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"

# Modes and dates as a package has them, whatever the umask and the clock.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/games/pimbly"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$package"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
