# make run: install what is missing, build and start the program.
# make test: install what is missing, build and pass the tests.
# make screenshots: run the window under a private X server and write docs/screenshots.
# make bench [QUICK=1] [NAMES="runner log-page"]: build optimized and run the benchmarks.
PRESET ?= dev
JOBS ?= $(shell nproc)
BENCH_PRESET := $(if $(QUICK),$(PRESET),release)
DBUS := $(shell command -v dbus-run-session >/dev/null 2>&1 && echo "dbus-run-session --")

.PHONY: deps configure build test bench run screenshots clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	cd build/$(PRESET) && QT_QPA_PLATFORM=offscreen $(DBUS) ctest --output-on-failure -j $(JOBS)

# As in the tests, leaks are not checked: a task still in flight when the benchmarks end is none.
bench: deps
	@cmake --preset $(BENCH_PRESET) >/dev/null
	@cmake --build --preset $(BENCH_PRESET) -j $(JOBS) --target corvask-bench
	ASAN_OPTIONS=detect_leaks=0 build/$(BENCH_PRESET)/bench/corvask-bench $(if $(QUICK),--quick) $(NAMES)

screenshots: build
	/usr/bin/python3 tests/e2e/window_run.py --program build/$(PRESET)/app/corvask \
		--artefacts build/$(PRESET)/tests/artefacts --screenshots docs/screenshots

run:
	@$(MAKE) --no-print-directory build PRESET=release
	build/release/app/corvask $(ARGS)

clean:
	rm -rf build
