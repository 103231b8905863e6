# make run ARGS="gopher://host/1/"   build and start the program
# make test                          build and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE = cmake -S . -B

.PHONY: all deps build run test unit-asan unit-tsan install clean

all: build

deps:
	@sh scripts/install-deps

build: deps
	@$(CMAKE) $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Without ARGS: the demo site of demo/, served on 127.0.0.1 for the run.
run: build
	@if [ -n "$(ARGS)" ]; then $(BUILD)/tmarten $(ARGS); \
	else TMARTEN=$(BUILD)/tmarten sh scripts/demo; fi

test: build unit-asan unit-tsan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and under ThreadSanitizer.
unit-asan: deps
	@$(CMAKE) build-asan -DTM_SANITIZE=address,undefined -DTM_PROGRAM_TESTS=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS) --target unit_tests
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L unit

unit-tsan: deps
	@$(CMAKE) build-tsan -DTM_SANITIZE=thread -DTM_PROGRAM_TESTS=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target unit_tests
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L unit

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-asan build-tsan
