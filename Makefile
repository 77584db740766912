# Front door: `make run` plays, `make test` runs every test CI runs, `make test-asan` the unit
# suite under ASan + UBSan, `make fuzz` every fuzzer FUZZ_SECONDS each.
BUILD ?= build
JOBS ?= $(shell nproc)
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20

.PHONY: all deps build run test test-plain clean asan test-asan fuzz

all: build

deps:
	@echo "== checking the Debian packages the game and its tests need (scripts/setup-deps)"
	@scripts/setup-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: $(BUILD)/build.ninja
	@echo "== building the game and its content in $(BUILD)/"
	cmake --build $(BUILD) -j $(JOBS)

run: deps build
	@echo "== starting the game (scripts/play)"
	@scripts/play $(BUILD)

# `test` is every test, then the unit suite again under ASan + UBSan (a second build folder).
# CI (.ci/run) also runs `make fuzz FUZZ_SECONDS=20`.
test: deps build
	@$(MAKE) --no-print-directory test-plain
	@$(MAKE) --no-print-directory test-asan

# The GL and end-to-end tests need an X server: without a display, run everything under Xvfb.
test-plain: deps build
	@echo "== running every test (ctest in $(BUILD)/)"
	@if [ -z "$${DISPLAY:-}" ]; then \
	  cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS); \
	else \
	  cd $(BUILD) && ctest --output-on-failure -j $(JOBS); \
	fi

# The unit suite again in its own folder under AddressSanitizer and UBSan (every finding fatal;
# LeakSanitizer reads tests/lsan.supp, which names only system libraries). The GL tests run
# under Xvfb when there is no display. End-to-end tests run in $(BUILD) only.
$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DZANDOR_ASAN=ON

asan: $(ASAN_BUILD)/build.ninja
	@echo "== building the unit tests under ASan + UBSan in $(ASAN_BUILD)/"
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target zandor_tests zandor_server_tests

test-asan: deps asan
	@echo "== running the unit tests under ASan + UBSan (ctest in $(ASAN_BUILD)/)"
	@if [ -z "$${DISPLAY:-}" ]; then \
	  cd $(ASAN_BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS) -LE e2e; \
	else \
	  cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e; \
	fi

# Every fuzzer (fuzz/fuzz_*.cpp) for FUZZ_SECONDS each, seeded from fuzz/corpus/ and the built
# archive; a clang build in $(FUZZ_BUILD)/.
fuzz: deps build
	@echo "== running every fuzzer for $(FUZZ_SECONDS) s each (scripts/fuzz)"
	@scripts/fuzz --seconds $(FUZZ_SECONDS) --build $(FUZZ_BUILD) --archive $(BUILD)/Zandor.lmo --jobs $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
