# Thin wrapper around the CMake presets. `make demo` and `make test` are the
# two commands every user needs; both install missing packages first.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

.PHONY: all bootstrap demo test tsan build release bench fuzz format clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

release: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

demo: release
	@scripts/demo build/release

test: build
	@ctest --preset dev -j $(JOBS)

tsan: bootstrap
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

bench: release
	@scripts/run-benchmarks build/release

fuzz: bootstrap
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
