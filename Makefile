# Front door. `make demo` builds the plugin and renders the demo; `make test`
# runs every test. Both set the machine up first (scripts/setup, idempotent).

JOBS ?= $(shell nproc)
WINE32 = scripts/wine-run win32
VALIDATE_LEVEL ?= 10

.PHONY: all setup native win32 win64 test demo validate fuzz bench clean

all: demo

setup:
	@scripts/setup

native win32 win64: setup
	@cmake --preset $@ >/dev/null
	@cmake --build build/$@ -j $(JOBS) -- --quiet

test: setup native win32
	@scripts/run-tests

demo: setup win32 win64
	@scripts/demo

clean:
	rm -rf build/native build/win32 build/win64 build/bench out
