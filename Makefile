# Pimbly: the two commands a player and a developer need, and a few more.
#   make play   install what is missing, build, start the game
#   make test   install what is missing, build, run every test headless
#                (a normal build and one with AddressSanitizer + UBSan)
#   make bench  build and run the benchmarks

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Debian packages: what the game needs to build and run, what the tests add.
PLAY_PACKAGES  := cmake g++ make pkg-config libsdl2-dev libpng-dev
TEST_PACKAGES  := libgtest-dev libgmock-dev xvfb xauth xdotool x11-xkb-utils xkb-data
BENCH_PACKAGES := libbenchmark-dev
PACKAGES       := $(PLAY_PACKAGES) $(TEST_PACKAGES)

.PHONY: play test bench deps bench-deps build asan clean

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

test: build asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

bench: bench-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPIMBLY_BENCH=ON -DPIMBLY_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./$(BENCH_BUILD)/bench/pimbly_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
