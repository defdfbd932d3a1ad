# make run   - install what is missing, build, start Glimmerscope
# make check - the same set-up, then every test
# make bench - the same set-up, then the benchmarks
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DGLIM_WARNINGS_AS_ERRORS=ON
endif

.PHONY: all deps configure build run check bench format clean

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

bench: build
	@scripts/run-bench $(BUILD)

format:
	@find src tests bench tools -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
