# Vantrel's two set-up commands: `make demo` and `make test`. Both install what the build needs
# (scripts/install-deps.sh), configure with CMake and Ninja, and build.
#   make            build the programs, libraries, tests, tools and benchmarks
#   make test       build and run every test (SANITIZE=1: with AddressSanitizer and UBSan)
#   make demo       build the console program only and run its whole job on a sample home
#   make run        build the windowed program and start it on a fresh sample home (ARGS=... passes options)
#   make bench      run the benchmarks
#   make fuzz       build the libFuzzer targets with clang (build-fuzz/fuzz/fuzz_<name>)
#   make format     run clang-format on every source file
#   make format-check  fail when a tracked source file is not formatted (CI runs it)
#   make tidy       run clang-tidy (.clang-tidy) over the sources changed since TIDY_BASE (the last
#                   commit's parent by default), with the sanitizer build's compile commands
#   make clean      remove the build folders
#   make help       print this list
# Every target but format, clean and help first installs what the build needs.

SANITIZE ?=
JOBS ?= $(shell nproc)
BUILD_DIR ?= build$(if $(SANITIZE),-san,)
BUILD_TYPE ?= $(if $(SANITIZE),Debug,RelWithDebInfo)
CMAKE_ARGS ?=

# Warnings are errors in the team's builds (a plain CMake build, as a packager runs it, keeps them
# warnings so that a newer compiler's new warning does not stop it).
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVANTREL_WERROR=ON \
	-DVANTREL_SANITIZE=$(if $(SANITIZE),ON,OFF) $(if $(SANITIZE),$(SANITIZE_FLAGS),) $(LAUNCHER) $(CMAKE_ARGS)
# A developer machine with ccache installed compiles through it (several checkouts then share one
# cache); a machine without it, such as CI, compiles directly.
CCACHE := $(shell command -v ccache 2>/dev/null)
LAUNCHER = $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE),)
# The sanitizer build is what CI compiles, so it is kept lean: -O1 as AddressSanitizer advises, and
# line tables only (-g1), which give file and line in every report for about 70% of the compile
# time of full debug information. The benchmarks are compiled there too (not run), so that CI
# keeps them building.
SANITIZE_FLAGS = -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVANTREL_BENCH=ON

# intercept_tls_get_addr=0: the leak checker of Debian 12's GCC misreads the thread-local blocks of
# modules loaded with dlopen (Pango and GLib, loaded on a page's first text) and can crash its own
# tracer at exit; without the interception it scans static thread-local storage only.
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1

# The commit whose later changes `make tidy` checks.
TIDY_BASE ?= HEAD~1

.PHONY: all deps configure build test demo run bench fuzz format format-check tidy clean help

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@$(CONFIGURE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vantrelcli
	@scripts/demo.sh $(BUILD_DIR)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vantrel
	@scripts/sample-home.sh $(BUILD_DIR)
	@echo "Sample home: $(BUILD_DIR)/demo/home; a folder to move caches to: $(BUILD_DIR)/demo/ramdisk"
	@HOME="$$(cd $(BUILD_DIR)/demo/home && pwd)" $(BUILD_DIR)/gui/vantrel $(ARGS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVANTREL_FUZZ=ON -DVANTREL_SANITIZE=ON -DVANTREL_BENCH=OFF -DVANTREL_WERROR=ON $(LAUNCHER) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers

format:
	@git ls-files '*.h' '*.cpp' | xargs -r clang-format -i

format-check: deps
	@git ls-files -z '*.h' '*.cpp' | xargs -0 -r clang-format --dry-run --Werror

tidy: deps
	@$(MAKE) --no-print-directory configure SANITIZE=1
	@if ! git rev-parse -q --verify "$(TIDY_BASE)^{commit}" >/dev/null; then \
		echo "tidy: $(TIDY_BASE) is not in this clone; nothing to compare with"; exit 0; fi; \
	files=$$(git diff --name-only --diff-filter=d "$(TIDY_BASE)" -- '*.cpp'); \
	if [ -z "$$files" ]; then echo "tidy: no changed source files"; exit 0; fi; \
	echo "$$files" | xargs -P $(JOBS) -n 4 clang-tidy -p build-san --quiet

clean:
	rm -rf build build-san build-fuzz

# The target list is the comment block at the top of this file, printed as it stands.
help:
	@sed -n '/^#   make/,/^# Every target/p' $(firstword $(MAKEFILE_LIST)) | sed 's/^# \{0,1\}//'
