# Quick start: `make demo`, `make check` (the unit tests, under a minute) and
# `make test` (everything). Everything else is reached from here.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

# Debian packages the build, the tests and the tools need.
PACKAGES = cmake make g++ pkg-config libgtest-dev libpng-dev tmux hp2xx clang \
           libclang-rt-14-dev python3 python3-ezdxf libcairo2-dev libfontconfig-dev \
           fonts-ipafont-gothic poppler-utils cups-client cups cups-bsd printer-driver-cups-pdf \
           valgrind librsvg2-bin \
           dpkg-dev lintian mandoc man-db bash-completion gzip libsixel-bin \
           locales libc-l10n x11-utils libreoffice-calc-nogui qpdf libqpdf-dev zlib1g-dev \
           librecad xvfb xauth xterm xdotool imagemagick strace \
           libxml2-dev libxml2-utils

.PHONY: all deps build demo check renew-expectations test test-release test-asan test-fuzz fuzz-build bench install package fuzz clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
	@# Japanese locales (UTF-8 and Shift-JIS), so the suite also runs as on
	@# users' workstations: LC_ALL=ja_JP.UTF-8 / ja_JP.SJIS make test.
	@if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	for l in ja_JP.UTF-8:UTF-8 ja_JP.SJIS:SHIFT_JIS; do \
	  name=$${l%%:*}; charmap=$${l#*:}; \
	  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '_-' | grep -qx "$$(echo $$name | tr 'A-Z' 'a-z' | tr -d '_-')" && continue; \
	  echo "generating the locale $$name"; \
	  $$SUDO localedef -c --no-warnings=ascii -i ja_JP -f $$charmap $$name || true; \
	  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '_-' | grep -qx "$$(echo $$name | tr 'A-Z' 'a-z' | tr -d '_-')" || \
	    { echo "cannot generate the locale $$name" >&2; exit 1; }; \
	done

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: deps build
	@sh examples/demo.sh $(BUILD)

# The inner loop: the unit tests alone (ctest label "unit"); `make test`
# still runs everything.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^unit$$'

# After a deliberate change of an output: the identity tests write this
# build's outputs as their expectations (tests/data/*/identity/) instead of
# comparing; `git diff` shows what changed. See docs/testing.md.
renew-expectations: build
	cmake --build $(BUILD) -j $(JOBS) --target gen_max_project
	cd $(BUILD) && TAVIK_RENEW_EXPECTATIONS=1 ctest --output-on-failure -L '^identity$$'

# The benchmarks are built (not run) too, so that none can rot unnoticed.
test-release: deps build
	cmake --build $(BUILD) -j $(JOBS) --target bench_all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer, UndefinedBehaviorSanitizer
# (float-to-integer overflow included) and the checked standard library.
# Reports go to files, so a report from a program a test runs as a child
# fails the run even when the test only looked at its exit status.
ASAN_REPORTS = $(abspath $(ASAN_BUILD))/sanitizer-reports
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVIK_SANITIZE=ON \
	  "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -fsanitize=float-cast-overflow"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	rm -rf $(ASAN_REPORTS) && mkdir -p $(ASAN_REPORTS)
	@cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:log_path=$(ASAN_REPORTS)/asan \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$(ASAN_REPORTS)/ubsan \
	  ctest --output-on-failure -j $(JOBS); rc=$$?; \
	  if [ -n "$$(ls -A $(ASAN_REPORTS))" ]; then \
	    for f in $(ASAN_REPORTS)/*; do echo "== sanitizer report $$f"; cat "$$f"; done; \
	    echo "sanitizer reports were written: the run fails"; exit 1; \
	  fi; exit $$rc

# libFuzzer targets (clang++), one per reader; `make fuzz` runs each for
# FUZZ_SECONDS, `make test` for FUZZ_CI_SECONDS.
FUZZ_CI_SECONDS ?= 20
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTAVIK_FUZZ=ON -DTAVIK_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	@FUZZ_JOBS=$(JOBS) sh tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

test-fuzz: fuzz-build
	@FUZZ_JOBS=$(JOBS) sh tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_CI_SECONDS)

test: test-release test-fuzz test-asan

# BENCH_BIN=/usr/local/bin times the installed converters instead.
bench: deps build
	cmake --build $(BUILD) -j $(JOBS) --target bench_all
	@BENCH_BIN=$(BENCH_BIN) sh bench/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package: $(BUILD)/tavik_<version>_<arch>.deb (CPack, DEB).
package: deps build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
