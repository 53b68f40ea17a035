# Thin wrapper around the CMake presets. `make demo` and `make test` are the
# two commands every user needs; both install missing packages first.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

.PHONY: all bootstrap demo test tidy tsan tsan-build build release package bench fuzz format clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

release: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# The Debian package of the release build, dependencies from dpkg-shlibdeps:
# build/release/tarvo-tools_VERSION_ARCH.deb.
package: release
	@cd build/release && cpack -G DEB

demo: release
	@scripts/demo build/release

# clang-tidy over the core libraries and the tools, every test under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the tests that run
# threads or sockets again under ThreadSanitizer.
test: build tidy tsan-build
	@ctest --preset dev -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# Every finding of .clang-tidy fails; a line-level NOLINT says why.
tidy: build
	@scripts/run-clang-tidy build/dev $(JOBS)

tsan-build: bootstrap
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)

tsan: tsan-build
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
