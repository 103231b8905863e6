# make run ARGS="gopher://host/1/"   build and start the program
# make test                          build and run every test
# Only deps, run and test install missing packages (scripts/install-deps).
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
SECONDS ?= 60
CMAKE_ARGS ?=
CMAKE = cmake -S . -B

.PHONY: all deps build run test check check-asan check-tsan fuzz-smoke fuzz install uninstall deb clean

all: build

deps:
	@sh scripts/install-deps

build:
	@$(CMAKE) $(BUILD) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Without ARGS: the demo site of demo/, served on 127.0.0.1 for the run.
# Either way the program runs in $(BUILD)/demo-downloads, where downloads
# (and a relative --saveto=) land, so nothing is written in the source tree.
DOWNLOADS = $(abspath $(BUILD))/demo-downloads
run:
	@sh scripts/install-deps build $(if $(ARGS),,demo)
	@$(MAKE) --no-print-directory build
	@if [ -n "$(ARGS)" ]; then mkdir -p $(DOWNLOADS) && cd $(DOWNLOADS) && $(abspath $(BUILD))/tmarten $(ARGS); \
	else TMARTEN=$(abspath $(BUILD))/tmarten DOWNLOADS=$(DOWNLOADS) sh scripts/demo; fi

# Every test (scripts/test): the suite on the plain build, the whole suite
# again with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
# the unit tests under ThreadSanitizer, and the fuzz targets' smoke run; then
# one summary.
test:
	@sh scripts/install-deps build test
	@JOBS=$(JOBS) BUILD=$(BUILD) sh scripts/test

check:
	@JOBS=$(JOBS) BUILD=$(BUILD) sh scripts/test plain

check-asan:
	@JOBS=$(JOBS) sh scripts/test asan

check-tsan:
	@JOBS=$(JOBS) sh scripts/test tsan

fuzz-smoke:
	@sh scripts/test fuzz

# Each fuzz target for SECONDS seconds from a fresh seed.
fuzz:
	sh scripts/fuzz $(SECONDS)

# DESTDIR stages the installation, as packagers do.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Removes the files the last install from $(BUILD) wrote (give it the same
# DESTDIR), and their doc directory.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "uninstall: nothing installed from $(BUILD)"; exit 1; }
	@while read -r file || [ -n "$$file" ]; do rm -fv "$(DESTDIR)$$file"; done < $(BUILD)/install_manifest.txt
	@sed -n 's|/README.md$$||p' $(BUILD)/install_manifest.txt | while read -r dir || [ -n "$$dir" ]; do \
	    rmdir --ignore-fail-on-non-empty "$(DESTDIR)$$dir"; done

# The Debian package in build-deb/, checked with lintian.
deb:
	sh scripts/deb

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-deb
