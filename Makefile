# The two set-up commands: `make run` and `make test`.
BUILD ?= build
BUILD_SAN ?= build-sanitize
BUILD_FUZZ ?= build-fuzz
BUILD_DEB ?= $(BUILD)-deb
BUILD_WIN ?= build-windows
BUILD_WEB ?= build-web
BUILD_DIST ?= build-dist
# The number that `make web-serve` listens on, at 127.0.0.1.
WEB_PORT ?= 8000
# How long each fuzz target runs within `make test`, in seconds.
FUZZ_SECONDS ?= 15
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# WERROR=ON turns the project's warnings into errors, as CI builds it.
WERROR ?= OFF
# A key of gpg's that make dist signs the release's SHA256SUMS with (none: unsigned).
SIGNING_KEY ?=
CMAKE_OPTIONS = -DKALENDRIX_WERROR=$(WERROR)
# The release tests need the git work tree that make dist exports from; an
# unpacked source tarball has none.
DIST_TESTS = $(if $(wildcard .git),test-dist test-dist-reproducible,test-dist-skipped)

.PHONY: all terminal editions run test test-plain test-quick test-build test-sanitize test-fuzz test-terminals windows test-windows web web-serve test-web bench install deb dist test-dist test-dist-reproducible test-dist-skipped format clean

# The edition of this machine's own compiler: the terminal edition,
# $(BUILD)/kalendrix. `make terminal` names it.
all:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF
	cmake --build $(BUILD) --target kalendrix -j $(JOBS)

terminal: all

# Every edition whose toolchain is installed: the terminal edition, the
# Windows edition with mingw-w64 and the browser and node editions with
# emscripten; an edition whose toolchain is missing is named and left out.
editions: all
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then $(MAKE) windows; \
	  else echo "make editions: no mingw-w64 (g++-mingw-w64-x86-64-posix): the Windows edition is left out"; fi
	@if command -v emcc >/dev/null; then $(MAKE) web; \
	  else echo "make editions: no emscripten: the browser and node editions are left out"; fi

run: all
	./$(BUILD)/kalendrix

test: test-plain test-sanitize test-fuzz test-windows test-web $(DIST_TESTS)

test-plain: test-build
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS)

# The inner loop: the plain build without the exhaustive oracles (label slow)
# and without the terminals under X (label terminals), which need X tools.
test-quick: test-build
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS) -LE 'slow|terminals'

# The terminal emulators under Xvfb alone: xterm, urxvt, alacritty, kitty, st,
# mlterm, xfce4-terminal, Eterm, qterminal, tmux and GNU screen in xterm, and
# xterm through ssh; and GNU screen, tmux and Emacs's ansi-term inside tmux
# (setup.sh's terminal_test_packages).
test-terminals: test-build
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS) -L terminals

test-build:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD)-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRIX_TESTS=ON
	cmake --build $(BUILD)-test -j $(JOBS)

test-sanitize:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DKALENDRIX_TESTS=ON -DKALENDRIX_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -LE terminals

# The fuzz targets need clang; each runs for FUZZ_SECONDS from its seeds.
test-fuzz:
	CC=clang CXX=clang++ cmake $(CMAKE_OPTIONS) -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRIX_TESTS=OFF -DKALENDRIX_FUZZ=ON -DKALENDRIX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	cd $(BUILD_FUZZ) && ctest --output-on-failure -j $(JOBS)

# The Windows edition, cross-built with mingw-w64 and linked statically:
# $(BUILD_WIN)/kalendrix.exe.
WINDOWS_OPTIONS = $(CMAKE_OPTIONS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
windows:
	cmake $(WINDOWS_OPTIONS) -S . -B $(BUILD_WIN) -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF
	cmake --build $(BUILD_WIN) --target kalendrix -j $(JOBS)

# The Windows edition's tests, under Wine in a prefix of the build tree: the
# cross-built in-memory suite, batch parity with the Linux build of `all`,
# and the console under wineconsole (Xvfb, xdotool) and in tmux.
test-windows: all
	cmake $(WINDOWS_OPTIONS) -S . -B $(BUILD_WIN)-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRIX_TESTS=ON \
	  -DKALENDRIX_LINUX_BINARY=$(CURDIR)/$(BUILD)/kalendrix
	cmake --build $(BUILD_WIN)-test -j $(JOBS)
	cd $(BUILD_WIN)-test && ctest --output-on-failure -j $(JOBS)

# The browser edition, a static site in $(BUILD_WEB)/site, and the batch
# edition under node, built by Debian's emscripten. emcc runs Debian's
# JavaScript tools with whichever node comes first on PATH, which must find
# Debian's acorn.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web:
	$(WEB_ENV) emcmake cmake $(CMAKE_OPTIONS) -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=MinSizeRel -DKALENDRIX_TESTS=OFF
	$(WEB_ENV) cmake --build $(BUILD_WEB) -j $(JOBS)

web-serve: web
	@echo "Kalendrix at http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	cd $(BUILD_WEB)/site && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The browser tests in Chromium, Firefox and WebKit side by side, compared
# with the in-memory platform's screens, and the wasm batch edition compared byte for byte
# with the native build. The npm packages come pinned by the lock file;
# no browser is downloaded.
test-web: web test-build
	cd tests/editions/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
	node --test tests/editions/web/page_parts_test.js
	node tests/editions/web/browser_test.js --site $(BUILD_WEB)/site --single $(BUILD_WEB)/kalendrix.html --script $(BUILD)-test/tests/web_screen_script --native $(BUILD)-test/kalendrix
	node tests/editions/web/atspi_test.js --site $(BUILD_WEB)/site
	node tests/editions/web/batch_test.js --native $(BUILD)-test/kalendrix --batch $(BUILD_WEB)/kalendrix-batch.js

bench:
	cmake $(CMAKE_OPTIONS) -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF -DKALENDRIX_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of the tree as it is, built by dpkg-buildpackage with
# debian/ (debhelper and CMake, Debian's hardening flags) in a copy of the
# tree under $(BUILD_DEB): $(BUILD_DEB)/kalendrix_<version>-<revision>_<arch>.deb.
# As Debian's packages do, it uses the C++ run-time as the shared library
# that Debian keeps up to date, where the default build links it in.
# DEB_ARCH=arm64 cross-builds the arm64 package. Needs dpkg-dev and
# debhelper.
DEB_ARCH ?=
deb:
	WERROR=$(WERROR) bash packaging/deb.sh . $(BUILD_DEB) "$(DEB_ARCH)" $(JOBS)

test-dist-skipped:
	@echo "skipped: test-dist and test-dist-reproducible (make dist needs a git work tree)"

# Every release file of the commit at HEAD, in $(BUILD_DIST) with
# SHA256SUMS: the static Linux programs for x86-64 and aarch64, the Debian
# packages for amd64 and arm64, the Windows zip, the web zip and the source.
# The builds run side by side in $(BUILD_DIST)-work.
# SIGNING_KEY=KEY (a key of gpg's) signs SHA256SUMS: SHA256SUMS.asc.
dist:
	WERROR=$(WERROR) SIGNING_KEY="$(SIGNING_KEY)" bash packaging/dist.sh . $(BUILD_DIST) $(BUILD_DIST)-work $(JOBS)

# What each release file holds; the static programs alone in an empty root
# (as root), and under qemu, against the native build's batch bytes.
# Then the cases that HEAD alone does not meet, in clones at a path with a
# blank: HEAD tagged and signed with a throwaway key, a commit after the
# tag, a release without its notes, dpkg-buildpackage in a clean clone, the
# source inside another repository.
test-dist: dist all
	python3 packaging/check_dist.py --dist $(BUILD_DIST) --native $(BUILD)/kalendrix \
	  --source . --work "$(CURDIR)/$(BUILD_DIST)-work"
	WERROR=$(WERROR) python3 packaging/check_release_cases.py --source . --jobs $(JOBS)

# A second release from a fresh clone elsewhere must have the same sums.
test-dist-reproducible: dist
	WERROR=$(WERROR) bash packaging/check-reproducible.sh . $(BUILD_DIST) $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(BUILD)-test $(BUILD_SAN) $(BUILD_FUZZ) $(BUILD)-bench $(BUILD_DEB) $(BUILD_WIN) $(BUILD_WIN)-test $(BUILD_WEB) $(BUILD_DIST) $(BUILD_DIST)-work
