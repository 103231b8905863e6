# make run ARGS="gopher://host/1/"   build and start the program
# make test                          build and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE = cmake -S . -B

.PHONY: all deps build run test check check-asan check-tsan fuzz-smoke fuzz install clean

all: build

deps:
	@sh scripts/install-deps

build: deps
	@$(CMAKE) $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Without ARGS: the demo site of demo/, served on 127.0.0.1 for the run, with
# build/demo-downloads as the directory downloads start in.
run: build
	@if [ -n "$(ARGS)" ]; then $(BUILD)/tmarten $(ARGS); \
	else TMARTEN=$(abspath $(BUILD))/tmarten DOWNLOADS=$(abspath $(BUILD))/demo-downloads \
	    sh scripts/demo; fi

# Every test: the suite on the plain build, the whole suite again on a build
# with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, the
# unit tests under ThreadSanitizer, and a short run of every fuzz target.
test: check check-asan check-tsan fuzz-smoke

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A sanitizer's report ends the program with 86, which no test takes for
# one of the program's own exit codes.
check-asan: deps
	@$(CMAKE) build-asan -DTM_SANITIZE=address,undefined -DTM_PROGRAM_TESTS=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
	    ctest --output-on-failure -j $(JOBS)

check-tsan: deps
	@$(CMAKE) build-tsan -DTM_SANITIZE=thread -DTM_PROGRAM_TESTS=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target unit_tests
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L unit

fuzz-smoke: deps
	sh scripts/fuzz 3

# Each fuzz target for a minute (FUZZ_SECONDS to change it).
fuzz: deps
	sh scripts/fuzz $(or $(FUZZ_SECONDS),60)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
