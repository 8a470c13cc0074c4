# The contract with every newcomer: `make demo` runs the main job, `make test` passes the tests.
# Both install what is missing first (see scripts/packages.txt).

PRESET ?= debug
JOBS ?= $(shell nproc)
BUILD_DIR = build/$(PRESET)

.PHONY: all deps configure build test test-asan fuzz demo bench package clean

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake --preset $(PRESET) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Every fuzz target for a few seconds on its seeds (clang, build/fuzz), then the suites, whose summary
# closes the output.
test: build
	@JOBS=$(JOBS) bash scripts/fuzz.sh smoke
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS) --timeout 300

test-asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# Every fuzz target for FUZZ_SECONDS (default ten minutes), all at once.
FUZZ_SECONDS ?= 600
fuzz: deps
	@JOBS=$(JOBS) bash scripts/fuzz.sh run $(FUZZ_SECONDS)

demo: build
	@bash scripts/demo.sh $(BUILD_DIR)

# The README's pictures, taken by the host itself (docs/pictures/).
pictures: build
	@bash scripts/pictures.sh $(BUILD_DIR)

bench:
	@$(MAKE) --no-print-directory build PRESET=release
	@bash scripts/bench.sh build/release

# The Debian package of the three programs (docs/install.md): a release build of the programs alone
# in build/package, then CPack; the .deb lands in build/package.
package: deps
	@cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOLDFASTS_TESTS=OFF -DHOLDFASTS_BENCH=OFF > /dev/null
	@cmake --build build/package --parallel $(JOBS)
	@cd build/package && cpack -G DEB

clean:
	rm -rf build
