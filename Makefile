# Front door for builds: `make`, `make run`, `make test`, `make sanitize`, `make benchmark`, `make perft`, `make fuzz`.
#   make CXX=clang++ ARCH=x86-64-v2 EXE=/path/to/engine

CXX ?= g++
ARCH ?= native
WERROR ?= OFF
EXE ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# One build folder per compiler, so that CXX=clang++ after a g++ build does not meet the other's cache.
COMPILER := $(notdir $(CXX))
SUFFIX := $(if $(filter g++,$(COMPILER)),,-$(COMPILER))
RELEASE := build/release$(SUFFIX)
SANITIZE := build/sanitize$(SUFFIX)
BENCH := build/bench$(SUFFIX)

CONFIGURE = cmake -S . -G Ninja -DCMAKE_CXX_COMPILER=$(CXX) -DVELKORO_ARCH=$(ARCH) -DVELKORO_WERROR=$(WERROR)

.PHONY: all build run test sanitize benchmark perft fuzz clean

all: build

build:
	@$(CONFIGURE) -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DVELKORO_TESTS=ON > /dev/null
	@cmake --build $(RELEASE) --target velkoro -j $(JOBS)
ifneq ($(EXE),)
	@mkdir -p $(dir $(EXE))
	@cp $(RELEASE)/velkoro $(EXE)
endif

run: build
	@$(RELEASE)/velkoro

test: build
	@cmake --build $(RELEASE) -j $(JOBS)
	@ctest --test-dir $(RELEASE) --output-on-failure -j $(JOBS)

sanitize:
	@$(CONFIGURE) -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORO_SANITIZE=address,undefined > /dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

benchmark:
	@$(CONFIGURE) -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DVELKORO_TESTS=OFF -DVELKORO_BENCHMARKS=ON > /dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@$(BENCH)/tools/benchmarks/velkoro_benchmarks

# Every published perft depth of the standard positions (minutes, not part of `make test`).
perft: test
	@$(RELEASE)/tests/movegen_tests --gtest_also_run_disabled_tests --gtest_filter='*every_published_depth*'

# The command dispatcher under libFuzzer with the sanitizers, for FUZZ_SECONDS seconds (clang++).
FUZZ_SECONDS ?= 60
fuzz:
	@tools/fuzz/run.sh $(FUZZ_SECONDS)

clean:
	@rm -rf build
