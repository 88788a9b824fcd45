# Front door for builds: `make`, `make run`, `make trainer`, `make test`, `make sanitize`, `make tsan`, `make benchmark`, `make perft`,
# `make fuzz`.
#   make CXX=clang++ ARCH=x86-64-v2 EXE=/path/to/engine
#   make TUNE=1: the engine at build/tune/velkoro offers every tuned search parameter as an option
# `make` and `make run` need a C++20 compiler, make and CMake only: the tests, benchmarks and fuzz targets (and
# their libraries) are configured by their own targets. Ninja is used when it is there.

CXX ?= g++
ARCH ?= native
WERROR ?= OFF
EXE ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TUNE ?=
GENERATOR ?= $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
CMAKE_FLAGS ?=

# One build folder per compiler, so that CXX=clang++ after a g++ build does not meet the other's cache.
COMPILER := $(notdir $(CXX))
SUFFIX := $(if $(filter g++,$(COMPILER)),,-$(COMPILER))
RELEASE := build/$(if $(TUNE),tune,release)$(SUFFIX)
SANITIZE := build/sanitize$(SUFFIX)
BENCH := build/bench$(SUFFIX)
TSAN := build/tsan$(SUFFIX)
PGO := build/pgo$(SUFFIX)
PGO_PROFILE := $(abspath $(PGO)-profile)

CONFIGURE = cmake -S . -G "$(GENERATOR)" -DCMAKE_CXX_COMPILER=$(CXX) -DVELKORO_ARCH=$(ARCH) -DVELKORO_WERROR=$(WERROR) \
	-DVELKORO_TUNE=$(if $(TUNE),ON,OFF) $(CMAKE_FLAGS)
TESTING := -DVELKORO_TESTS=ON -DVELKORO_BENCHMARKS=ON

.PHONY: all build run trainer test sanitize sanitize-link tsan pgo benchmark perft fuzz clean wasm web serve web-test

all: build

# The engine alone; a folder that `make test` set up keeps its tests configured.
build:
	@$(CONFIGURE) -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release > /dev/null
	@cmake --build $(RELEASE) --target velkoro -j $(JOBS)
ifneq ($(EXE),)
	@mkdir -p $(dir $(EXE))
	@cp $(RELEASE)/velkoro $(EXE)
endif

run: build
	@$(RELEASE)/velkoro

# The network's trainer and its data commands, $(RELEASE)/velkoro-train (tools/network/README.md).
trainer:
	@$(CONFIGURE) -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release > /dev/null
	@cmake --build $(RELEASE) --target velkoro-train -j $(JOBS)

# The engine, every test and the benchmarks (built, not run) in the release folder.
test:
	@$(CONFIGURE) -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release $(TESTING) > /dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)
	@# Where emscripten is installed, the web build too, and its UCI session under Node (the rest: make web-test).
	@if command -v emcc > /dev/null && command -v node > /dev/null; then \
		$(MAKE) --no-print-directory wasm && node --test --test-name-pattern=scripted web/test/engine_test.mjs; fi

sanitize:
	@$(CONFIGURE) -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORO_TESTS=ON -DVELKORO_SANITIZE=address,undefined > /dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)
	@cd $(SANITIZE) && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 ctest --output-on-failure -j $(JOBS)

# A profile-guided engine: an instrumented build runs the bench, then the engine is built from its profile at
# $(PGO)/velkoro (copied to EXE when given).
pgo:
	@rm -rf $(PGO_PROFILE) && mkdir -p $(PGO_PROFILE)
	@$(CONFIGURE) -B $(PGO)-generate -DCMAKE_BUILD_TYPE=Release -DVELKORO_TESTS=OFF -DVELKORO_PGO=generate -DVELKORO_PGO_DIR=$(PGO_PROFILE) > /dev/null
	@cmake --build $(PGO)-generate --target velkoro -j $(JOBS)
	@$(PGO)-generate/velkoro bench 10 > /dev/null
	@if ls $(PGO_PROFILE)/*.profraw > /dev/null 2>&1; then llvm-profdata merge -o $(PGO_PROFILE)/merged.profdata $(PGO_PROFILE)/*.profraw; fi
	@$(CONFIGURE) -B $(PGO) -DCMAKE_BUILD_TYPE=Release -DVELKORO_TESTS=OFF -DVELKORO_PGO=use -DVELKORO_PGO_DIR=$(PGO_PROFILE) > /dev/null
	@cmake --build $(PGO) --target velkoro -j $(JOBS)
ifneq ($(EXE),)
	@mkdir -p $(dir $(EXE))
	@cp $(PGO)/velkoro $(EXE)
endif

# The searches with several threads under ThreadSanitizer; a race stops the engine, and the test with it.
tsan:
	@$(CONFIGURE) -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORO_TESTS=ON -DVELKORO_SANITIZE=thread > /dev/null
	@cmake --build $(TSAN) -j $(JOBS)
	@cd $(TSAN) && TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --output-on-failure -j $(JOBS) -R 'Threads|ThreadPool'

# The sanitizer and ThreadSanitizer builds compiled and linked (not run) for one target, each in a folder of its
# own: CI links them for x86-64-v4, whose code generation differs, on machines with AVX-512 and without.
sanitize-link:
	@$(CONFIGURE) -B build/sanitize-$(ARCH)$(SUFFIX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORO_TESTS=ON -DVELKORO_SANITIZE=address,undefined > /dev/null
	@cmake --build build/sanitize-$(ARCH)$(SUFFIX) -j $(JOBS)
	@$(CONFIGURE) -B build/tsan-$(ARCH)$(SUFFIX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORO_TESTS=ON -DVELKORO_SANITIZE=thread > /dev/null
	@cmake --build build/tsan-$(ARCH)$(SUFFIX) -j $(JOBS)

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

# The web build with Debian's emscripten: $(WASM)/velkoro.js and velkoro.wasm (its optimizer wants Debian's Node
# modules on the path).
WASM := build/wasm
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
wasm:
	@mkdir -p build
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -G "$(GENERATOR)" -B $(WASM) -DCMAKE_BUILD_TYPE=Release -DVELKORO_ARCH= \
		-DVELKORO_TESTS=OFF -DVELKORO_WERROR=$(WERROR) > build/wasm-configure.log 2>&1 || \
		{ cat build/wasm-configure.log; false; }
	@$(EMSCRIPTEN_ENV) cmake --build $(WASM) --target velkoro -j $(JOBS)

web/node_modules: web/package.json web/package-lock.json
	@cd web && npm ci --no-audit --no-fund
	@touch $@

# The analysis page as static files in build/web, and a local server for it (PORT=8080 by default).
web: wasm web/node_modules
	@node web/serve.mjs --assemble build/web

serve: web
	@node web/serve.mjs --root build/web

# The web build's tests: the engine under Node against the native build, then the page's own tests (npm test in
# web/: its rules and review arithmetic, and the page in headless Chromium, Debian's chromium on the path). The page
# tests print the folder their screenshots went to.
web-test: build web
	@node --test web/test/engine_test.mjs
	@cd web && npm test

clean:
	@rm -rf build
