# Pimbly: the two commands a player and a developer need, and a few more.
#   make play   install what is missing, build, start the game
#   make test   install what is missing, build, run every test headless
#                (a normal build and one with AddressSanitizer + UBSan)
#   make bench  build and run the benchmarks
#   make web    the browser build into build-web/ (static files);
#   make serve-web  serves it on 127.0.0.1:8080

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
WEB_BUILD  ?= build-wasm
WEB_OUT    ?= build-web
WEB_PORT   ?= 8080
# Debian's emcc runs node scripts that need Debian's own node modules (acorn).
NODE_PATH  := /usr/share/nodejs
export NODE_PATH
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Debian packages: what the game needs to build and run, what the tests add.
PLAY_PACKAGES  := cmake g++ make pkg-config libsdl2-dev libpng-dev
# npm: Debian's, unless a node.js already brings its own.
NPM_PACKAGE    := $(if $(shell command -v npm 2>/dev/null),,npm)
TEST_PACKAGES  := libgtest-dev libgmock-dev xvfb xauth emscripten node-acorn chromium nodejs $(NPM_PACKAGE)
BENCH_PACKAGES := libbenchmark-dev
PACKAGES       := $(PLAY_PACKAGES) $(TEST_PACKAGES)

.PHONY: play test bench deps bench-deps build asan clean web serve-web test-web web-test-deps

deps:
	@./tools/install-deps.sh $(PACKAGES)

bench-deps:
	@./tools/install-deps.sh $(PACKAGES) $(BENCH_PACKAGES)

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DPIMBLY_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(CURDIR) && ./$(BUILD)/pimbly

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPIMBLY_WERROR=ON -DPIMBLY_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test: build asan web web-test-deps
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)
	node tests/web/test-web.mjs $(WEB_OUT) $(BUILD)/pimbly

# The browser build: Emscripten from Debian, no ports; only static files
# end up in $(WEB_OUT).
web: deps
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel -DPIMBLY_WERROR=ON -DPIMBLY_TESTS=OFF
	cmake --build $(WEB_BUILD) -j $(JOBS)
	mkdir -p $(WEB_OUT)
	cp $(addprefix $(WEB_BUILD)/,pimbly.html pimbly-page.js pimbly.js pimbly.wasm pimbly.data) $(WEB_OUT)/

serve-web: web
	node tests/web/serve.mjs $(WEB_OUT) $(WEB_PORT)

# playwright-core from npm, as locked; it drives Debian's chromium.
web-test-deps: deps
	cd tests/web && npm ci --no-audit --no-fund --silent

test-web: build web web-test-deps
	node tests/web/test-web.mjs $(WEB_OUT) $(BUILD)/pimbly

bench: bench-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPIMBLY_BENCH=ON -DPIMBLY_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./$(BENCH_BUILD)/bench/pimbly_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(WEB_BUILD) $(WEB_OUT)
