#!/bin/sh
# Set-up on a fresh Debian 12 machine (or any apt-based one): installs what
# is missing, as root or through sudo, then builds.
#   sh setup.sh run    the calculator: g++, cmake, make; builds and starts it
#                      (what the set-up and the build print goes to standard
#                      error, so that redirected, standard output holds only
#                      the calculator's bytes, as in batch use)
#   sh setup.sh test   also what every test needs (the groups below);
#                      builds and runs every test
# Further arguments go to make (for example WERROR=ON).
set -eu
cd "$(dirname "$0")"

goal=${1:-run}
[ $# -gt 0 ] && shift
# What each part of the build and tests needs, as Debian packages.
build_packages="g++ cmake make"
# The unit, whole-program, tmux, sanitizer and fuzz tests, and Python for
# the check of the code page table that the cp437 test reads.
unit_test_packages="libgtest-dev tmux clang libclang-rt-dev python3 strace"
# The real-terminal tests (label terminals): terminals under Xvfb, typed into
# with xdotool and read from screenshots; kitty and alacritty draw with Mesa's
# software OpenGL (GLX, and EGL for alacritty); Eterm draws with xfonts-base's
# fonts, and xterm runs the program through ssh to an sshd of the test's own.
# GNU screen, tmux and Emacs's ansi-term also run nested in tmux.
terminal_test_packages="xvfb xdotool imagemagick fontconfig fonts-pc xterm rxvt-unicode alacritty kitty tmux screen stterm mlterm xfce4-terminal locales libgl1-mesa-dri libegl1 eterm xfonts-base qterminal openssh-server openssh-client emacs-nox"
# The Windows edition: mingw-w64, Wine, GoogleTest's sources, and the X
# server, key typist and Python of its console and parity tests.
windows_test_packages="g++-mingw-w64-x86-64-posix wine googletest xvfb xdotool python3"
# The browser edition and its tests: emscripten (with Debian's nodejs),
# Chromium, Firefox and WebKit (its WebDriver and MiniBrowser), the font and
# its woff2 converter; the X server, key typist and screen grabber (xwd) of
# the tests at real zoom levels; a session bus, the accessibility bus and its
# Python client for the screen reader's test.
web_test_packages="emscripten chromium firefox-esr webkit2gtk-driver fonts-pc woff2 xvfb xdotool x11-apps dbus-daemon dbus-bin at-spi2-core python3-pyatspi"
# The release files (make dist) and their tests: git for the source and its
# version, the aarch64 cross compiler and qemu to run its program, dpkg-dev
# and debhelper for the Debian packages (dpkg-buildpackage), lintian to
# check them, Python for the zips, gpg (with its agent) for the signature
# and the throwaway key of its test (with the Windows and web groups' tools).
dist_test_packages="git g++-aarch64-linux-gnu qemu-user-static dpkg-dev debhelper lintian python3 gpg gpg-agent"
case "$goal" in
  run) packages="$build_packages" ;;
  test) packages="$build_packages $unit_test_packages $terminal_test_packages $windows_test_packages $web_test_packages $dist_test_packages" ;;
  *) echo "usage: sh setup.sh run|test [make arguments]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
  case " $missing " in *" $package "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
    grep -q 'install ok installed' || missing="$missing $package"
done
# The browser tests install their npm packages with npm, which Debian's
# nodejs lacks; a node that brings its own npm keeps it.
if [ "$goal" = test ] && ! command -v npm >/dev/null 2>&1; then
  missing="$missing npm"
fi
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    echo "setup.sh: needs root or sudo to install:$missing" >&2
    exit 1
  fi
  echo "setup.sh: installing$missing" >&2
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
  # shellcheck disable=SC2086
  $as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends $missing >&2
fi

if [ "$goal" = run ]; then
  make all "$@" >&2
  exec ./build/kalendrix
fi
exec make test "$@"
