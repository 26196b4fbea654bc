# Pimbly: the two commands a player and a developer need, and a few more.
#   make play   install what is missing, build, start the game
#   make test   install what is missing, build, run every test headless
#                (a normal build and one with AddressSanitizer + UBSan)
#   make bench  build and run the benchmarks
#   make install / make uninstall   PREFIX=/usr/local DESTDIR= GAMES=0
#                (GAMES=1: Debian's games layout, binary in games/)
#   make fuzz   the libFuzzer targets, FUZZ_SECONDS each (clang, ASan+UBSan)
#   make soak   SOAK_COMMANDS random commands through the game under ASan+UBSan
#   make web    the browser build into build-web/ (static files);
#   make serve-web  serves it on 127.0.0.1:8080

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS  ?= 60
SOAK_COMMANDS ?= 200000
SOAK_SEED     ?= 1
# What make test runs of the two.
TEST_FUZZ_SECONDS  := 5
TEST_SOAK_COMMANDS := 20000
WEB_BUILD  ?= build-wasm
WEB_OUT    ?= build-web
WEB_PORT   ?= 8080
# Debian's emcc runs node scripts that need Debian's own node modules (acorn).
NODE_PATH  := /usr/share/nodejs
export NODE_PATH
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX     ?= /usr/local
DESTDIR    ?=
GAMES      ?= 0

# Debian packages: what the game needs to build and run, what the tests add.
PLAY_PACKAGES  := cmake g++ make pkg-config libsdl2-dev libpng-dev
# npm: Debian's, unless a node.js already brings its own.
NPM_PACKAGE    := $(if $(shell command -v npm 2>/dev/null),,npm)
TEST_PACKAGES  := libgtest-dev libgmock-dev xvfb xauth xdotool x11-xkb-utils xkb-data \
                  desktop-file-utils appstream groff clang libclang-rt-14-dev \
                  emscripten node-acorn chromium nodejs $(NPM_PACKAGE)
BENCH_PACKAGES := libbenchmark-dev
PACKAGES       := $(PLAY_PACKAGES) $(TEST_PACKAGES)

.PHONY: play test bench deps play-deps bench-deps build game asan install uninstall fuzz soak soak-run clean \
	web serve-web test-web web-test-deps bench-web

deps:
	@./tools/install-deps.sh $(PACKAGES)

play-deps:
	@./tools/install-deps.sh $(PLAY_PACKAGES)

bench-deps:
	@./tools/install-deps.sh $(PACKAGES) $(BENCH_PACKAGES)

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DPIMBLY_WERROR=ON -DPIMBLY_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The game alone: a fresh build directory starts without the tests (which
# need the test packages); one that has them keeps them.
GAME_CONFIG = cmake -S . -B $(BUILD) $(CMAKE_GEN) -DPIMBLY_WERROR=ON \
	$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DPIMBLY_TESTS=OFF)

game: play-deps
	$(GAME_CONFIG)
	cmake --build $(BUILD) -j $(JOBS) --target pimbly

play: game
	cd $(CURDIR) && ./$(BUILD)/pimbly

install: play-deps
	$(GAME_CONFIG) -DPIMBLY_GAMES_LAYOUT=$(GAMES)
	cmake --build $(BUILD) -j $(JOBS) --target pimbly icons
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what the last install from $(BUILD) put in place.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	while read -r f || [ -n "$$f" ]; do rm -f "$(DESTDIR)$$f"; done < $(BUILD)/install_manifest.txt
	rmdir $(foreach d,share/pimbly share/games/pimbly share/doc/pimbly,"$(DESTDIR)$(PREFIX)/$(d)") 2>/dev/null || true
	rm -f $(BUILD)/install_manifest.txt

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPIMBLY_WERROR=ON -DPIMBLY_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test: build asan web web-test-deps
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)
	$(MAKE) --no-print-directory soak-run SOAK_COMMANDS=$(TEST_SOAK_COMMANDS)
	node tests/web/test-web.mjs $(WEB_OUT) $(BUILD)/pimbly

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIMBLY_FUZZ=ON -DPIMBLY_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_settings fuzz_datafile fuzz_script
	./tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

soak: asan
	$(MAKE) --no-print-directory soak-run

soak-run:
	$(SANITIZER_ENV) ./$(ASAN_BUILD)/tests/pimbly_soak --binary $(ASAN_BUILD)/pimbly \
		--commands $(SOAK_COMMANDS) --seed $(SOAK_SEED) --keep $(ASAN_BUILD)/soak-failures

# The browser build: Emscripten from Debian, no ports; only static files
# end up in $(WEB_OUT).
web: deps
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel -DPIMBLY_WERROR=ON -DPIMBLY_TESTS=OFF
	cmake --build $(WEB_BUILD) -j $(JOBS)
	mkdir -p $(WEB_OUT)
	rm -rf $(WEB_OUT) && cp -r $(WEB_BUILD)/site $(WEB_OUT)

serve-web: web
	node tests/web/serve.mjs $(WEB_OUT) $(WEB_PORT)

# playwright-core from npm, as locked; it drives Debian's chromium.
web-test-deps: deps
	cd tests/web && npm ci --no-audit --no-fund --silent

# An idle page's main-thread CPU, from Chromium's own metrics.
bench-web: web web-test-deps
	node tests/web/idle-probe.mjs $(WEB_OUT) 5

test-web: build web web-test-deps
	node tests/web/test-web.mjs $(WEB_OUT) $(BUILD)/pimbly

bench: bench-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPIMBLY_BENCH=ON -DPIMBLY_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./$(BENCH_BUILD)/bench/pimbly_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WEB_OUT)
