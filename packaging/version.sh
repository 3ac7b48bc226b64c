#!/bin/sh
# Prints the version of the source tree at SOURCE_DIR, the one name of its
# build that the program, the file names and the packages all carry:
#   sh packaging/version.sh [--commit] SOURCE_DIR
# V is the VERSION of project() in CMakeLists.txt, and the tags of releases
# are vV (v1.0.0):
#   V                    the commit is tagged vV: a release
#   V~gitN.gHASH         no release of V yet: N commits since the last
#                        release tag (or since the first commit)
#   V+gitN.gHASH         V is released already and N commits came after it
# with .dirty appended where tracked files differ from the commit (not with
# --commit, which names the commit itself, as make dist builds it). In
# Debian's order of versions each snapshot comes after the last release and
# before the next (1.0.0~git7.g... < 1.0.0 < 1.0.0+git3.g... < 1.0.1), and
# later commits of a branch after earlier ones.
#
# A tree without git's history (an unpacked source tarball) carries its
# version in the file VERSION, which the release's source tarball holds.
set -eu
of_commit=no
if [ "${1:-}" = --commit ]; then
  of_commit=yes
  shift
fi
src=$(cd "$1" && pwd -P)

fail() { echo "version.sh: $*" >&2; exit 1; }

if [ -f "$src/VERSION" ]; then
  version=$(cat "$src/VERSION")
  case "$version" in
    [0-9]*) ;;
    *) fail "$src/VERSION holds no version" ;;
  esac
  printf '%s\n' "$version"
  exit 0
fi

base=$(sed -n 's/^project(kalendrix VERSION \([0-9][0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
[ -n "$base" ] || fail "no VERSION in $src/CMakeLists.txt's project()"

# Only the project's own repository counts: a copy of the source inside some
# other git repository must not take that repository's history for its own.
top=""
if command -v git >/dev/null 2>&1; then
  top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null || true)
fi
if [ -z "$top" ] || [ "$(cd "$top" && pwd -P)" != "$src" ] ||
    ! git -C "$src" rev-parse --verify -q HEAD >/dev/null; then
  # Neither history nor VERSION: which commit this is cannot be told.
  printf '%s~unknown\n' "$base"
  exit 0
fi

dirty=""
if [ "$of_commit" = no ]; then
  git -C "$src" update-index -q --refresh >/dev/null 2>&1 || true
  git -C "$src" diff-index --quiet HEAD -- 2>/dev/null || dirty=.dirty
fi

if git -C "$src" describe --tags --exact-match --match "v$base" HEAD >/dev/null 2>&1; then
  printf '%s%s\n' "$base" "$dirty"
  exit 0
fi

hash=$(git -C "$src" rev-parse --short=12 HEAD)
if last=$(git -C "$src" describe --tags --abbrev=0 --match 'v[0-9]*' HEAD 2>/dev/null); then
  count=$(git -C "$src" rev-list --count "$last..HEAD")
  released=${last#v}
  if [ "$released" = "$base" ]; then
    separator=+
  elif [ "$(printf '%s\n%s\n' "$released" "$base" | sort -V | head -n 1)" = "$released" ]; then
    separator="~"
  else
    fail "the VERSION in CMakeLists.txt, $base, is below the release tag $last before it"
  fi
else
  count=$(git -C "$src" rev-list --count HEAD)
  separator="~"
fi
printf '%s%sgit%s.g%s%s\n' "$base" "$separator" "$count" "$hash" "$dirty"
