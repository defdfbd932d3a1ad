# make run   - install what is missing, build, start Glimmerscope
# make check - the same set-up, then every test
# make bench - the same set-up, then the benchmarks
# make check-sanitize - every test again under ASan and UBSan
#   (sanitize-build and sanitize-test, its two halves)
# make lint  - clang-tidy over src/ with the checks of .clang-tidy
# make package - the Debian package in $(BUILD)/
# make fuzz  - the libFuzzer targets (clang) in $(BUILD)-fuzz/, each run for
#   FUZZ_SECONDS (60) on its corpus in $(BUILD)-fuzz/corpus/; not part of CI
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
# CI builds once: warnings are errors, and AddressSanitizer and
# UndefinedBehaviorSanitizer watch every test, at the optimisation users run.
ifeq ($(CI),true)
CMAKE_FLAGS += -DGLIM_WARNINGS_AS_ERRORS=ON -DGLIM_SANITIZE=ON
endif

.PHONY: all deps configure build run check test check-sanitize sanitize-build sanitize-test bench format lint lint-configured package clean fuzz

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: configure
	@cmake --build $(BUILD) --target glimmerscope catalog-table help_pages
	$(BUILD)/Glimmerscope/glimmerscope

check: build
	@scripts/run-tests $(BUILD)

# The tests of the build as it stands (CI builds first, on its own).
test:
	@scripts/run-tests $(BUILD)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
check-sanitize: sanitize-build
	@$(MAKE) --no-print-directory sanitize-test

sanitize-build: deps
	@cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLIM_SANITIZE=ON -DGLIM_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)-sanitize

sanitize-test:
	@scripts/run-tests $(BUILD)-sanitize

FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_stream_parts fuzz_login_challenge fuzz_camlet_text fuzz_camlet_csv fuzz_address_list
fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DGLIM_FUZZ=ON -DGLIM_BUILD_TESTS=OFF -DGLIM_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)-fuzz --target fuzz_targets
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)-fuzz/corpus/$$t && \
	  echo "$$t: $(FUZZ_SECONDS) s" && \
	  $(BUILD)-fuzz/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(BUILD)-fuzz/$$t- $(BUILD)-fuzz/corpus/$$t 2>$(BUILD)-fuzz/$$t.log \
	    || { tail -40 $(BUILD)-fuzz/$$t.log; exit 1; }; \
	  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' $(BUILD)-fuzz/$$t.log; \
	done

package: build
	@cmake --build $(BUILD) --target package

bench: build
	@scripts/run-bench $(BUILD)

# clang-tidy over the program's own files, a library at a time, with the
# compile commands of the build (configure writes them); a finding fails it.
lint: configure
	@$(MAKE) --no-print-directory lint-configured

# The same on a build that is configured already (CI runs it beside the tests).
lint-configured:
	@scripts/lint $(BUILD)

format:
	@find src tests bench tools -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
