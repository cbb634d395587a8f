# The commands a newcomer runs: make play, make test. The team also runs make bench.
JOBS ?= $(shell nproc)
PLAY_ARGS ?=
# Rendering tests need a display; without one they run inside a virtual X server.
XRUN := $(if $(DISPLAY),,$(shell command -v xvfb-run >/dev/null 2>&1 && echo xvfb-run -a -s \"-screen 0 1280x720x24\"))

.PHONY: play test bench deps release dev asan asan-test fuzz models clean

deps:
	@scripts/install-deps

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

dev: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

play: release
	build/release/wakehouse $(PLAY_ARGS)

test: dev
	$(XRUN) ctest --preset dev -j $(JOBS)

bench: deps
	cmake --preset release -DWH_BENCH=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	$(XRUN) build/release/wakehouse-bench

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

asan-test: asan
	$(XRUN) ctest --preset asan -j $(JOBS)

# The generated models in assets/models, rebuilt from tools/models (byte for byte the same).
models: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target modelgen
	build/release/modelgen assets/models

# Every reader under libFuzzer for FUZZ_S seconds each (default 60), FUZZ_JOBS at a time. The
# fuzz executable is built in the sanitizer build, with the objects the asan tests use.
FUZZ_S ?= 60
FUZZ_JOBS ?= 2
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_S=$(FUZZ_S) FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz

clean:
	rm -rf build
