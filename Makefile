# Thin wrapper over CMake. `make run` and `make test` do all set-up on a fresh
# Debian machine: scripts/bootstrap installs whatever packages are missing.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# make fuzz: seconds per target, and where new corpus entries and crashes go
# (never into the repository's seed corpora under fuzz/corpus).
FUZZ_SECONDS ?= 60
FUZZ_WORK    ?= $(abspath $(FUZZ_BUILD))/work
FUZZERS      := manuscript_image_fuzzer key_stream_fuzzer bind_source_fuzzer bind_markdown_fuzzer \
                key_decoder_fuzzer key_bytes_fuzzer
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# make install: where the programs, manual pages and documents go.
PREFIX     ?= /usr/local

.PHONY: all bootstrap build build-asan build-fuzz run check test test-normal test-asan test-fuzz \
        format format-check fuzz clean

all: build

# The packages are looked for once, and again only when the bootstrap
# changes: the stamp is left beside the normal build.
BOOTSTRAPPED := $(BUILD)/.bootstrapped

bootstrap: $(BOOTSTRAPPED)

$(BOOTSTRAPPED): scripts/bootstrap
	@scripts/bootstrap
	@mkdir -p $(BUILD) && touch $@

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRE_WERROR=ON

$(ASAN_BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUIRE_WERROR=ON -DQUIRE_SANITIZE=ON -DQUIRE_STATIC_READER=OFF

# The fuzz targets need clang++ and libFuzzer, so they have a build of their
# own, with the sanitizers. Warnings are held to -Werror by the GCC builds.
$(FUZZ_BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUIRE_SANITIZE=ON -DQUIRE_STATIC_READER=OFF -DQUIRE_FUZZ=ON -DQUIRE_TESTS=OFF -DQUIRE_BENCHMARKS=OFF

build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: bootstrap $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

build-fuzz: bootstrap $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quire_fuzzers

run: build
	$(BUILD)/quire

test-normal: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The unit tests of the normal build alone, for the edit-compile-test loop:
# no end-to-end, packaging or benchmark test.
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE 'e2e|packaging|bench'

# The C++ sources as .clang-format lays them out.
FORMATTED = $(shell git ls-files '*.cpp' '*.h')

format-check: bootstrap
	@clang-format --dry-run --Werror $(FORMATTED) && echo "format-check: every C++ file as .clang-format lays it out"

format: bootstrap
	@clang-format -i $(FORMATTED)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Each fuzz target once over its seed corpus: the regression run.
test-fuzz: build-fuzz
	ctest --test-dir $(FUZZ_BUILD)/fuzz --output-on-failure -j $(JOBS)

test: format-check test-normal test-asan test-fuzz

# Each fuzz target for FUZZ_SECONDS, from its seeds and what earlier runs
# found (kept in FUZZ_WORK).
fuzz: build-fuzz
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_WORK)/$$f/corpus $(FUZZ_WORK)/$$f/crashes || exit 1; \
	  echo "== $$f for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=25 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_WORK)/$$f/crashes/ $(FUZZ_WORK)/$$f/corpus $(CURDIR)/fuzz/corpus/$$f \
	    2>$(FUZZ_WORK)/$$f/log || { tail -n 60 $(FUZZ_WORK)/$$f/log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units|^Done' $(FUZZ_WORK)/$$f/log; \
	done

.PHONY: install deb

# DESTDIR is honoured, for staging.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# quire_VERSION_ARCH.deb here, for `apt install ./quire_*.deb`.
deb: build
	cd $(BUILD) && cpack -G DEB
	cp $(BUILD)/quire_*.deb .

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
