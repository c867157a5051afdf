# make run: install what is missing, build and start the program.
# make test: install what is missing, build and pass the tests, then pass them once more under
#   LeakSanitizer (make leaks), then replay every input of fuzz/corpus through the fuzz target
#   (make fuzz-replay).
# make leaks: the built tests once more, under LeakSanitizer.
# make screenshots: run the window under a private X server and write docs/screenshots.
# make bench [QUICK=1] [NAMES="runner log-page"]: build optimized and run the benchmarks.
# make fuzz-replay: build the fuzz targets with clang and run each input of fuzz/corpus once, in the
#   order of its name, with no fuzzing: the same inputs on every machine.
# make fuzz [FUZZ_SECONDS=n] [FUZZ_ARGS=...]: build the fuzz targets with clang and fuzz them n seconds
#   (60 unless told), from the seeds in fuzz/corpus and the corpus grown in build/fuzz/corpus.
PRESET ?= dev
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
BENCH_PRESET := $(if $(QUICK),$(PRESET),release)

.PHONY: deps agents configure build test leaks fuzz-build fuzz-replay fuzz bench run screenshots clean

deps:
	@scripts/install-deps

# The agents' real command-line tools, for the end-to-end tests only: users bring their own.
agents:
	@scripts/install-deps --agents

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# The session bus is looked for when the tests start, after deps may have installed it.
test: agents build
	cd build/$(PRESET) && QT_QPA_PLATFORM=offscreen \
		$$(command -v dbus-run-session >/dev/null 2>&1 && echo dbus-run-session --) \
		ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory leaks
	@$(MAKE) --no-print-directory fuzz-replay

# The suite once more with LeakSanitizer on (the dev preset has it); tests/leaks.supp lists the only
# leaks let through, each one of a library's own.
leaks:
	cd build/$(PRESET) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/leaks.supp:print_suppressions=0 \
		$$(command -v dbus-run-session >/dev/null 2>&1 && echo dbus-run-session --) \
		ctest --output-on-failure -j $(JOBS)

fuzz-build: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# The tests' step: each seed and finding of fuzz/corpus exactly once, whole, in sorted order, and no
# mutation, so a commit passes or fails here the same on every run and every machine. Given files
# rather than a folder, libFuzzer only runs them; it stops at the first difference or sanitizer report.
fuzz-replay: fuzz-build
	build/fuzz/fuzz/terminal-feed-fuzz -timeout=10 -rss_limit_mb=2048 $(sort $(wildcard fuzz/corpus/*))

# Exploration, by hand: every run starts from the seeds in fuzz/corpus (real output of a shell, git and
# the agents, and every finding so far), which it only reads, and from build/fuzz/corpus, which grows
# from run to run; a finding is written to build/fuzz/findings, and becomes a case of the emulator's
# tests and a seed in fuzz/corpus once mended.
fuzz: fuzz-build
	@mkdir -p build/fuzz/corpus build/fuzz/findings
	build/fuzz/fuzz/terminal-feed-fuzz -dict=fuzz/terminal_feed.dict -max_total_time=$(FUZZ_SECONDS) \
		-timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
		-artifact_prefix=build/fuzz/findings/ $(FUZZ_ARGS) build/fuzz/corpus fuzz/corpus

# As in the tests, leaks are not checked: a task still in flight when the benchmarks end is none.
bench: deps
	@cmake --preset $(BENCH_PRESET) >/dev/null
	@cmake --build --preset $(BENCH_PRESET) -j $(JOBS) --target corvask-bench
	ASAN_OPTIONS=detect_leaks=0 build/$(BENCH_PRESET)/bench/corvask-bench $(if $(QUICK),--quick) $(NAMES)

screenshots: build
	/usr/bin/python3 tests/e2e/window_run.py --program build/$(PRESET)/app/corvask \
		--artefacts build/$(PRESET)/tests/artefacts --screenshots docs/screenshots

# Builds only the program, not the tests and benchmarks.
run: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target corvask
	build/release/app/corvask $(ARGS)

clean:
	rm -rf build
