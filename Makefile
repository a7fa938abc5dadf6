# Front door. `make demo` builds the plugins (Tamblor.dll for win32 and win64,
# Tamblor.so in build/linux) and renders the demo; `make test`
# runs every test. Both set the machine up first (scripts/setup, idempotent).

JOBS ?= $(shell nproc)
WINE32 = scripts/wine-run win32
VALIDATE_LEVEL ?= 10

.PHONY: all setup native linux win32 win64 plain tsan test demo dist validate validate-corpus fuzz bench mutants presets sounds clean

all: demo

setup:
	@scripts/setup

# plain: every target without sanitizers; built by `make test` so that a
# link that works only with a sanitizer runtime fails there.
native linux win32 win64 plain: setup
	@cmake --preset $@ >/dev/null
	@cmake --build build/$@ -j $(JOBS) -- --quiet

# tsan: only the thread tests of the plugin, under ThreadSanitizer.
tsan: setup
	@cmake --preset $@ >/dev/null
	@cmake --build build/$@ --target tsan_tests -j $(JOBS) -- --quiet

test: setup native linux win32 win64 plain tsan
	@scripts/run-tests

demo: setup linux win32 win64
	@scripts/demo

# The releases (zip, installer, tarball, .deb, SHA256SUMS) into dist/, from a
# clean tree only.
dist: setup linux win32 win64
	@scripts/dist

validate: setup linux win32 win64
	@scripts/validate $(VALIDATE_LEVEL)

# The battery at strictness 4 on the Linux VST 2.4 plugins Debian ships,
# compared with tools/validate/corpus.table; fails on any disagreement. Not
# part of CI: it installs the packages and takes minutes.
validate-corpus: setup
	@scripts/validate-corpus

# The factory kicks: one .fxp per row of presets/kicks.table, each value set
# through the plugin's own text conversion (native host and library).
presets: setup
	@cmake --preset native >/dev/null
	@cmake --build build/native --target tamblor-host Tamblor -j $(JOBS) -- --quiet
	@rm -f presets/*.fxp
	@build/native/tamblor-host presets build/native/Tamblor.so presets/kicks.table presets

# docs/sounds.png: every factory kick rendered through the 32-bit library.
sounds: setup win32
	@cmake --preset native >/dev/null
	@cmake --build build/native --target tamblor-kicks -j $(JOBS) -- --quiet
	@/usr/bin/python3 tools/sounds/make_sounds.py

# Open-ended libFuzzer runs of every fuzz target (clang build in build/fuzz).
FUZZ_SECONDS ?= 300
fuzz:
	@scripts/setup fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz --target fuzz_libfuzzer -j $(JOBS) -- --quiet
	@scripts/fuzz $(FUZZ_SECONDS)

# Google Benchmark programs, optimised builds: native (build/bench) and the
# same programs for 32-bit Windows under Wine (build/bench-win32).
# The editor idle benchmark plays build/linux's Tamblor.so on a private Xvfb.
bench: setup linux
	@cmake --preset bench >/dev/null
	@cmake --build build/bench --target benchmarks -j $(JOBS) -- --quiet
	@cmake --preset bench-win32 >/dev/null
	@cmake --build build/bench-win32 --target benchmarks -j $(JOBS) -- --quiet
	@scripts/bench

# Deliberate faults from tools/mutants/*.tsv, each built and tested in a
# scratch copy of the tree (build/mutants); every row must be killed. Not part
# of CI. MUTANTS_FILTER: a regex on row ids.
MUTANTS_FILTER ?=
mutants: setup
	@scripts/mutants --jobs $(JOBS) --filter '$(MUTANTS_FILTER)'

clean:
	rm -rf build/native build/linux build/win32 build/win64 build/plain build/tsan build/bench build/bench-win32 build/fuzz build/mutants out dist
