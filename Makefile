# Thin driver over CMake. `make test` and `make run` are the two everyday
# commands; CI runs .ci/run.

# ccache keys on paths relative to the clone root and ignores the build
# directory's absolute path, so a fresh clone elsewhere on this machine (as CI
# uses) hits what an earlier build cached.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := time_macros,include_file_mtime,include_file_ctime,pch_defines
# Objects that use the tests' precompiled header are cached against the
# clone-independent checksum beside it (tools/ccache-launch).
export CCACHE_PCH_EXTSUM := 1
export CCACHE_MAXSIZE := 10G

# Parallel jobs for the build and for ctest: `make test NPROC=2`.
NPROC ?= $(shell nproc 2>/dev/null || echo 2)
# The fuzz smoke run's whole time budget, shared among the targets: a smoke
# run (every seed replayed, then a few seconds of mutation per target), sized
# for a CI run on 2 cores; longer fuzzing is a matter of FUZZ_SECONDS=N.
FUZZ_SECONDS ?= 120
export FUZZ_SECONDS

CMAKE_CONFIGURE := cmake -S . -G Ninja -Wno-dev --log-level=WARNING

.PHONY: all setup test gcc-check fuzz-smoke bench run clean

all: test

setup:
	@tools/setup

# Debug build: the engine at -O1 (sanitized code runs several times faster
# than at -O0 and still gives usable stack traces), the tests themselves at
# -O0 (CMakeLists.txt), as they are most of the compile time. clang, because
# its UBSan checks more than g++'s (enumeration ranges, calls through
# mistyped function pointers); gcc-check keeps the engine building with g++.
# The same build also holds the fuzz targets (make fuzz-smoke): the engine
# carries libFuzzer's coverage instrumentation, so it is compiled once for both.
CONFIGURE_TEST := $(CMAKE_CONFIGURE) -B build/test \
	-DCMAKE_CXX_COMPILER=clang++ \
	-DCMAKE_BUILD_TYPE=Debug \
	-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	-DQUARN_SANITIZE=ON \
	-DQUARN_FUZZ=ON

test: setup
	@$(CONFIGURE_TEST)
	cmake --build build/test -j $(NPROC)
	ctest --test-dir build/test --output-on-failure -j $(NPROC)

# The engine libraries' sources checked by g++ (no sanitizers, no tests): its
# reading of the language differs from clang's. Without unity batches: the
# one build that compiles every source on its own, so a missing include
# shows here. Syntax only: g++ still parses and instantiates every template
# the code uses, while generating code added only its uninitialised-use
# warnings about Variant's union (false alarms) at twice the time. -O1 as in
# the tests, so the headers see the same __OPTIMIZE__.
gcc-check: setup
	@$(CMAKE_CONFIGURE) -B build/gcc \
		-DCMAKE_CXX_COMPILER=g++ \
		-DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1" \
		-DQUARN_UNITY=OFF \
		-DQUARN_SYNTAX_ONLY=ON
	cmake --build build/gcc -j $(NPROC) --target engine_libs

# The fuzz targets live in the test build (configured here too, so this runs
# on its own); after `make test` only they are left to build.
fuzz-smoke: setup
	@$(CONFIGURE_TEST)
	cmake --build build/test -j $(NPROC) --target fuzz_targets
	tools/fuzz-smoke build/test

bench: setup
	@$(CMAKE_CONFIGURE) -B build/bench \
		-DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
		-DQUARN_BENCH=ON
	@if ls bench/bench_*.cpp >/dev/null 2>&1; then \
		cmake --build build/bench -j $(NPROC) --target quarn_bench && build/bench/quarn_bench; \
	else \
		echo "bench: no benchmarks yet (bench/bench_*.cpp)"; \
	fi

# The engine's main job: the example project, headless, for one frame with
# verbose output (argument listing, banner, API hashes).
run: setup
	@$(CMAKE_CONFIGURE) -B build/run \
		-DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
	cmake --build build/run -j $(NPROC) --target quarn
	bin/quarn --no-window --path examples/minimal -q -v

clean:
	rm -rf build bin
