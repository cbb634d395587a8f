# The commands a newcomer runs: make play, make test. The team also runs make bench.
JOBS ?= $(shell nproc)
PLAY_ARGS ?=

.PHONY: play test bench deps release dev asan asan-test clean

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
	ctest --preset dev -j $(JOBS)

bench: deps
	cmake --preset release -DWH_BENCH=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	build/release/wakehouse-bench

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

asan-test: asan
	ctest --preset asan -j $(JOBS)

clean:
	rm -rf build
