# Front door. `make demo` builds the plugin and renders the demo; `make test`
# runs every test. Both set the machine up first (scripts/setup, idempotent).

JOBS ?= $(shell nproc)
WINE32 = scripts/wine-run win32
VALIDATE_LEVEL ?= 10

.PHONY: all setup native win32 win64 plain test demo validate fuzz bench clean

all: demo

setup:
	@scripts/setup

# plain: every target without sanitizers; built by `make test` so that a
# link that works only with a sanitizer runtime fails there.
native win32 win64 plain: setup
	@cmake --preset $@ >/dev/null
	@cmake --build build/$@ -j $(JOBS) -- --quiet

test: setup native win32 win64 plain
	@scripts/run-tests

demo: setup win32 win64
	@scripts/demo

validate: setup win32 win64
	@scripts/validate $(VALIDATE_LEVEL)

# Open-ended libFuzzer runs of every fuzz target (clang build in build/fuzz).
FUZZ_SECONDS ?= 300
fuzz:
	@scripts/setup fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz --target fuzz_libfuzzer -j $(JOBS) -- --quiet
	@scripts/fuzz $(FUZZ_SECONDS)

# Google Benchmark programs, optimised build (build/bench).
bench: setup
	@cmake --preset bench >/dev/null
	@cmake --build build/bench --target benchmarks -j $(JOBS) -- --quiet
	@for b in build/bench/*_benchmark; do echo "== $$b"; "$$b" --benchmark_min_time=0.2; done

clean:
	rm -rf build/native build/win32 build/win64 build/plain build/bench build/fuzz out
