# make run  [MOVIE=path-or-url]  builds the player and plays MOVIE, or the
#                                movie appended to the player when none is given.
# make test                      builds and runs the whole test suite, optimised
#                                and under AddressSanitizer + UndefinedBehaviorSanitizer.
BUILD ?= build
JOBS  ?= $(shell nproc)
# Line tables only, compressed, and packed relocations: sanitizer and crash stacks keep their
# file and line, and the two builds stay a few gigabytes on disk.
DEBUG_FLAGS  = -O2 -g1 -gz -DNDEBUG
CMAKE_COMMON = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(DEBUG_FLAGS)" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(DEBUG_FLAGS)" \
               -DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,pack-relative-relocs

export ASAN_OPTIONS  ?= detect_stack_use_after_return=0:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS  ?= suppressions=$(abspath tests/sanitizers/lsan.supp)
HEADLESS = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

.PHONY: all deps release asan run test test-release test-asan clean

all: release

deps:
	@bash scripts/install-deps.sh

release: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_COMMON) -DVXM_PLAYER_COPY=$(abspath $(BUILD))/vexil
	cmake --build $(BUILD)/release -j $(JOBS)

asan: deps
	cmake -S . -B $(BUILD)/asan $(CMAKE_COMMON) -DVXM_SANITIZE=ON -DVXM_BUILD_BENCH=OFF
	cmake --build $(BUILD)/asan -j $(JOBS)

run: release
	$(BUILD)/vexil $(MOVIE)

test-release: release
	cd $(BUILD)/release && $(HEADLESS) ctest -j $(JOBS) --output-on-failure --timeout 900

test-asan: asan
	cd $(BUILD)/asan && VXM_MEM_POISON=1 $(HEADLESS) ctest -j $(JOBS) --output-on-failure --timeout 900

test: test-release test-asan

clean:
	rm -rf $(BUILD)
