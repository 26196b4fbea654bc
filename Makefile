# Pimbly: the README's commands, as thin wrappers over CMake's presets
# (CMakePresets.json) and the scripts in tools/ and packaging/.
#   make            build the game and its tests into build/; installs nothing
#   make play       install what the game needs, build it, start it
#   make test       install what the tests need (or say what it could not), then
#                   every build once, side by side, headless: the normal and
#                   ASan+UBSan builds and their tests, a short fuzz and soak, the
#                   browser test, the .deb and the tarball (tests/gate.sh)
#   make check      the normal and ASan+UBSan builds and tests alone (no web or
#                   fuzz toolchain); installs nothing
#   make deps       install every package any of these needs
#   make install / make uninstall   PREFIX=/usr/local DESTDIR= GAMES=0
#                   (GAMES=1: Debian's games layout, the binary in games/)
#   make bench      build and run the benchmarks
#   make fuzz       the fuzz targets, FUZZ_SECONDS (60) each
#   make soak       SOAK_COMMANDS (200000) random commands through the ASan game
#   make web        the browser build into build-web/ (static files);
#   make serve-web  serves it on 127.0.0.1:8080; make test-web, make bench-web
#   make dist       build-dist/pimbly-VERSION.tar.gz of the committed tree
#   make deb        build-deb/pimbly_VERSION_ARCH.deb, Debian's games layout
#   make release VERSION=1.1.0 [DATE=YYYY-MM-DD]   the release commit
# Only play, test, deps, bench and the web targets install Debian packages
# (as root); NO_DEPS=1 installs none and only names what is missing. make
# test goes on without what it could not install, and says so.

JOBS       ?= $(or $(CMAKE_BUILD_PARALLEL_LEVEL),$(shell nproc 2>/dev/null || echo 2))
PREFIX     ?= /usr/local
DESTDIR    ?=
GAMES      ?= 0
FUZZ_SECONDS  ?= 60
SOAK_COMMANDS ?= 200000
SOAK_SEED     ?= 1
WEB_OUT    ?= build-web
WEB_PORT   ?= 8080
# Every build and ctest run, the workflows' included.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)
# Debian's emcc runs node scripts that need Debian's own node modules (acorn).
export NODE_PATH := /usr/share/nodejs
NO_DEPS    ?=
export NO_DEPS

# Debian packages: what each command needs.
PLAY_PACKAGES  := cmake g++ make pkg-config libsdl2-dev libpng-dev
CHECK_PACKAGES := $(PLAY_PACKAGES) libgtest-dev libgmock-dev xvfb xauth xdotool x11-xkb-utils x11-xserver-utils \
                  x11-utils xkb-data strace openbox desktop-file-utils appstream groff mandoc
FUZZ_PACKAGES  := clang libclang-rt-14-dev
WEB_PACKAGES   := cmake make emscripten node-acorn node-terser brotli
# npm: Debian's, unless a node.js already brings its own.
NPM_PACKAGE    := $(if $(shell command -v npm 2>/dev/null),,npm)
WEB_TEST_PACKAGES := chromium nodejs $(NPM_PACKAGE)
DEB_PACKAGES   := git dpkg-dev lintian devscripts
BENCH_PACKAGES := $(PLAY_PACKAGES) libbenchmark-dev hyperfine xvfb xdotool
# ccache: the builds of the presets compile through it when it is there.
TEST_PACKAGES  := $(CHECK_PACKAGES) $(FUZZ_PACKAGES) $(WEB_PACKAGES) $(WEB_TEST_PACKAGES) $(DEB_PACKAGES) ccache

DEPS  = ./tools/install-deps.sh
CHECK_DEPS = ./tools/install-deps.sh --check
TRY_DEPS = ./tools/install-deps.sh --try

# The steps of make test and make check (tests/gate.sh), in the order they
# start; each build is configured, built and tested once.
# The browser test takes longest: its build goes first.
TEST_STEPS  := web-build normal-build normal-test web-test sanitizer-build sanitizer-test fuzz deb dist
CHECK_STEPS := normal-build normal-test sanitizer-build sanitizer-test

.PHONY: all play test check gate deps install uninstall bench fuzz soak web serve-web test-web bench-web \
	web-deps web-test-deps test-deps dist deb release clean

all:
	@$(CHECK_DEPS) $(CHECK_PACKAGES)
	cmake --preset normal
	cmake --build --preset normal

deps:
	@$(DEPS) $(sort $(TEST_PACKAGES) $(BENCH_PACKAGES))

# The game alone: a fresh build/ starts without the tests (which need the
# test packages); one that has them keeps them.
GAME_CONFIG = cmake --preset normal -DPIMBLY_TESTS=$(or $(shell sed -n 's/^PIMBLY_TESTS:BOOL=//p' build/CMakeCache.txt 2>/dev/null),OFF)

play:
	@$(DEPS) $(PLAY_PACKAGES)
	$(GAME_CONFIG)
	cmake --build --preset normal --target pimbly
	./build/pimbly

test: test-deps
	+@$(MAKE) --no-print-directory gate STEPS="$(TEST_STEPS)"

check:
	@$(CHECK_DEPS) $(CHECK_PACKAGES)
	+@$(MAKE) --no-print-directory gate STEPS="$(CHECK_STEPS)"

# The steps side by side under one jobserver: the builds' compiles together
# take JOBS jobs. Each step says one line as it ends; its output is in
# build-logs/. The end lists every step and CTest's closing lines.
gate:
	@rm -rf build-logs
	+@$(MAKE) --no-print-directory -k -j$(JOBS) $(addprefix gate-,$(STEPS)); \
	  sh tests/gate.sh summary $(STEPS)

gate-normal-test: gate-normal-build
gate-sanitizer-test: gate-sanitizer-build
gate-web-test: gate-web-build gate-normal-build
gate-deb: gate-normal-build
gate-%:
	+@sh tests/gate.sh $*

test-deps:
	@$(TRY_DEPS) $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory web-test-deps DEPS="$(TRY_DEPS)"

install:
	@$(CHECK_DEPS) $(PLAY_PACKAGES)
	$(GAME_CONFIG) -DPIMBLY_GAMES_LAYOUT=$(GAMES) -DPIMBLY_INSTALL_LICENSE=ON
	cmake --build --preset normal --target pimbly icons
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Removes what the last install from build/ put in place.
uninstall:
	@test -f build/install_manifest.txt || { echo "nothing installed from build/"; exit 1; }
	while read -r f || [ -n "$$f" ]; do rm -f "$(DESTDIR)$$f"; done < build/install_manifest.txt
	rmdir $(foreach d,share/pimbly share/games/pimbly share/doc/pimbly/docs share/doc/pimbly,"$(DESTDIR)$(PREFIX)/$(d)") 2>/dev/null || true
	rm -f build/install_manifest.txt

bench:
	@$(DEPS) $(BENCH_PACKAGES)
	cmake --workflow --preset bench

fuzz:
	@$(CHECK_DEPS) $(PLAY_PACKAGES) $(FUZZ_PACKAGES)
	FUZZ_SECONDS=$(FUZZ_SECONDS) cmake --workflow --preset fuzz

soak:
	@$(CHECK_DEPS) $(CHECK_PACKAGES)
	cmake --preset sanitizer
	cmake --build --preset sanitizer
	SOAK_COMMANDS=$(SOAK_COMMANDS) SOAK_SEED=$(SOAK_SEED) ctest --preset soak

# The browser build: Emscripten from Debian, no ports; only static files
# end up in $(WEB_OUT).
web-deps:
	@$(DEPS) $(WEB_PACKAGES)

web: web-deps
	cmake --preset web
	cmake --build --preset web
	mkdir -p $(WEB_OUT)
	rm -rf $(WEB_OUT) && cp -r build-wasm/site $(WEB_OUT)

serve-web: web
	node tests/web/serve.mjs $(WEB_OUT) $(WEB_PORT)

# playwright-core from npm, as locked; it drives Debian's chromium. Once
# installed from this lock file it is not fetched again. Without npm or the
# registry the browser test reports itself skipped.
NPM_STAMP := tests/web/node_modules/.installed-from-lock
# npm's own cache first; without a registry, one quick retry, not minutes.
NPM_FLAGS := --no-audit --no-fund --silent --prefer-offline --fetch-retries=1 \
             --fetch-retry-mintimeout=2000 --fetch-retry-maxtimeout=10000
web-test-deps:
	@$(DEPS) $(WEB_TEST_PACKAGES)
	@if cmp -s tests/web/package-lock.json $(NPM_STAMP); then :; \
	elif ! command -v npm >/dev/null; then echo "npm is missing (Debian package npm): the browser test will report itself skipped"; \
	elif (cd tests/web && npm ci $(NPM_FLAGS)); then cp tests/web/package-lock.json $(NPM_STAMP); \
	else echo "npm ci failed in tests/web (no registry?): the browser test will report itself skipped"; fi

# The browser test against build/pimbly.
test-web: web-deps web-test-deps all
	cmake --workflow --preset web

# An idle page's main-thread CPU, from Chromium's own metrics.
bench-web: web web-test-deps
	node tests/web/idle-probe.mjs $(WEB_OUT) 5

dist:
	@sh packaging/dist.sh build-dist

# The release commit (packaging/release.sh): the changelog's Unreleased
# section dated, packaging/release naming the version.
release:
	@test -n "$(VERSION)" || { echo "usage: make release VERSION=1.1.0 [DATE=YYYY-MM-DD]"; exit 2; }
	@sh packaging/release.sh $(VERSION) $(DATE)

deb:
	@$(CHECK_DEPS) $(PLAY_PACKAGES) dpkg-dev
	@deb=$$(sh packaging/deb.sh build-deb | tail -1) && echo "$$deb" && \
	if command -v lintian >/dev/null; then lintian --fail-on error,warning "$$deb"; fi

clean:
	rm -rf build build-asan build-bench build-fuzz build-wasm build-deb build-dist build-logs $(WEB_OUT)
