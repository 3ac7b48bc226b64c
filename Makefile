# The two set-up commands: `make run` and `make test`.
BUILD ?= build
BUILD_SAN ?= build-sanitize
BUILD_FUZZ ?= build-fuzz
# How long each fuzz target runs within `make test`, in seconds.
FUZZ_SECONDS ?= 15
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# WERROR=ON turns the project's warnings into errors, as CI builds it.
WERROR ?= OFF
CMAKE_OPTIONS = -DKALENDRIX_WERROR=$(WERROR)

.PHONY: all run test test-plain test-quick test-build test-sanitize test-fuzz bench install format clean

all:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF
	cmake --build $(BUILD) --target kalendrix -j $(JOBS)

run: all
	./$(BUILD)/kalendrix

test: test-plain test-sanitize test-fuzz

test-plain: test-build
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS)

# The inner loop: the plain build without the exhaustive oracles (label slow).
test-quick: test-build
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS) -LE slow

test-build:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD)-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRIX_TESTS=ON
	cmake --build $(BUILD)-test -j $(JOBS)

test-sanitize:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DKALENDRIX_TESTS=ON -DKALENDRIX_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets need clang; each runs for FUZZ_SECONDS from its seeds.
test-fuzz:
	CC=clang CXX=clang++ cmake $(CMAKE_OPTIONS) -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRIX_TESTS=OFF -DKALENDRIX_FUZZ=ON -DKALENDRIX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	cd $(BUILD_FUZZ) && ctest --output-on-failure -j $(JOBS)

bench:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF -DKALENDRIX_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(BUILD)-test $(BUILD_SAN) $(BUILD_FUZZ) $(BUILD)-bench
