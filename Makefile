# The two commands of the README, plus benchmarks, screenshots and the Debian package.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
# ccache: hash paths relative to the checkout so a fresh clone reuses earlier compilations.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test bench screenshots package clean fuzz test-sanitize

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run-demo $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j 2 --timeout 600

bench: build
	scripts/run-benchmarks $(BUILD_DIR)

screenshots: build
	scripts/screenshots $(BUILD_DIR)

# libFuzzer on every reader of outside input, FUZZ_SECONDS each (what it finds lands in tests/fuzz/corpus).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120
fuzz: deps
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTORA_FUZZ=ON; \
	fi
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target zentora_fuzzers
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

# The whole project and its tests built with ASan and UBSan, and the suite run there.
SANITIZE_DIR ?= build-sanitize
test-sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTORA_SANITIZE=ON; \
	fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	scripts/run-sanitized-tests $(SANITIZE_DIR)

# The Debian package, built by CPack and copied here: sudo apt-get install ./zentora_*.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB
	rm -f zentora_*.deb
	cp $(BUILD_DIR)/zentora_*.deb .

clean:
	rm -rf $(BUILD_DIR)
