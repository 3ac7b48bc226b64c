# The two set-up commands: `make run` and `make test`.
BUILD ?= build
BUILD_SAN ?= build-sanitize
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test test-plain test-sanitize bench fuzz install format clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF
	cmake --build $(BUILD) --target kalendrix -j $(JOBS)

run: all
	./$(BUILD)/kalendrix

test: test-plain test-sanitize

test-plain:
	cmake -S . -B $(BUILD)-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRIX_TESTS=ON
	cmake --build $(BUILD)-test -j $(JOBS)
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DKALENDRIX_TESTS=ON -DKALENDRIX_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF -DKALENDRIX_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(BUILD)-test $(BUILD_SAN) $(BUILD)-bench
