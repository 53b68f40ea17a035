# Thin wrapper around the CMake presets. `make demo` and `make test` are the
# two commands every user needs; both install missing packages first.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
# Seconds each fuzzer runs in `make test`.
FUZZ_SMOKE_SECONDS ?= 3
# One clang-format for everybody: another version formats some lines
# differently, and the check below would flip between them.
CLANG_FORMAT ?= clang-format-14

.PHONY: all bootstrap bootstrap-dev bootstrap-bench bootstrap-fuzz bootstrap-windows demo test tidy tsan tsan-build build release package bench fuzz fuzz-build fuzz-smoke format format-check windows windows-for-test clean

all: build

# The packages the programs need; the developer's tools (test libraries,
# clang-format, clang-tidy, the accessibility test's bus and X server),
# Google Benchmark and clang for the fuzzers only where a target uses them.
bootstrap:
	@scripts/bootstrap

bootstrap-dev:
	@scripts/bootstrap dev

bootstrap-bench:
	@scripts/bootstrap bench

bootstrap-fuzz:
	@scripts/bootstrap fuzz

build: bootstrap-dev
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

# The release folder holds the programs only; `make bench` adds the
# benchmarks to it, and tests are built in build/dev alone.
RELEASE_PROGRAMS_ONLY = -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF

release: bootstrap
	@cmake --preset release $(RELEASE_PROGRAMS_ONLY) >/dev/null
	@cmake --build --preset release -j $(JOBS)

# The Debian package of the release build, dependencies from dpkg-shlibdeps:
# build/release/tarvo-tools_VERSION_ARCH.deb; beside it the Windows download
# build/release/tarvo-tools-VERSION-win64.zip.
package: release windows
	@cd build/release && cpack -G DEB
	@scripts/package-windows build/windows build/release

# Only the four programs the demo runs, so a newcomer sees the windows
# without waiting for every test and benchmark to build first.
DEMO_PROGRAMS = TarvoConfig TarvoSetup tarvoctl tarvo-encoder-sim

demo: bootstrap
	@cmake --preset release $(RELEASE_PROGRAMS_ONLY) >/dev/null
	@cmake --build --preset release -j $(JOBS) $(addprefix --target ,$(DEMO_PROGRAMS))
	@scripts/demo build/release

# Formatting, the layers and clang-tidy over every program folder, every test under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the tests that run
# threads or sockets again under ThreadSanitizer.
test: build format-check tidy tsan-build bootstrap-fuzz windows-for-test
	@ctest --preset dev -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)
	@ctest --preset windows -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-smoke

# The folders' layers first (Qt only in qt/ folders), then every finding of
# .clang-tidy fails; a line-level NOLINT says why.
tidy: build
	@scripts/check-layers
	@scripts/run-clang-tidy build/dev $(JOBS)

# The Qt-free core and its tests cross-built for 64-bit Windows into
# build/windows; `ctest --preset windows` runs the tests under Wine.
bootstrap-windows:
	@scripts/bootstrap dev windows

windows: bootstrap-windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# The same, told where the Linux tarvoctl and simulator are, so that its
# tests run tarvoctl.exe beside them (tests/tools/wine).
windows-for-test: bootstrap-windows build
	@cmake --preset windows -DTARVO_LINUX_BUILD=$(CURDIR)/build/dev >/dev/null
	@cmake --build --preset windows -j $(JOBS)

tsan-build: bootstrap-dev
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)

tsan: tsan-build
	@ctest --preset tsan -j $(JOBS)

bench: bootstrap bootstrap-bench
	@cmake --preset release -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=ON >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@scripts/run-benchmarks build/release

fuzz-build: bootstrap-fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	@scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS) $(JOBS)

# Every fuzzer for a few seconds on its seed corpus, so that a crash in a
# parser fails the tests; skipped where clang is not installed.
fuzz-smoke:
	@if command -v clang++ >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory fuzz-build && \
	  scripts/run-fuzzers build/fuzz $(FUZZ_SMOKE_SECONDS) $(JOBS); \
	else \
	  echo "fuzz: clang++ not installed, fuzzers not run"; \
	fi

format: bootstrap-dev
	@git ls-files -z '*.cpp' '*.h' | xargs -0 $(CLANG_FORMAT) -i

# Fails on any source file that `make format` would change.
format-check: bootstrap-dev
	@git ls-files -z '*.cpp' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run -Werror \
	  || { echo "format: run 'make format'"; exit 1; }

clean:
	rm -rf build
