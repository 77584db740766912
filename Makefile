# Front door: `make run` plays, `make test` runs everything CI runs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test clean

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

# The GL and end-to-end tests need an X server: without a display, run everything under Xvfb.
test: deps build
	@echo "== running every test (ctest in $(BUILD)/)"
	@if [ -z "$${DISPLAY:-}" ]; then \
	  cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS); \
	else \
	  cd $(BUILD) && ctest --output-on-failure -j $(JOBS); \
	fi

clean:
	rm -rf $(BUILD)
