#!/usr/bin/env bash
# Builds the Debian package of a source tree with its debian/ directory
# (dpkg-buildpackage -us -uc -b), in a copy of the tree, so that the tree
# itself gets none of the build's files:
#   bash packaging/deb.sh SOURCE_DIR OUT_DIR [ARCH [JOBS]]
# OUT_DIR then holds kalendrix_<version>_<ARCH>.deb with the .buildinfo and
# .changes files of dpkg-buildpackage, and the copy it was built in. ARCH is
# this machine's Debian architecture by default; another (arm64) is cross
# built. The copy holds the files of the tree as they are (of a git clone,
# the tracked files with their changes) and the file VERSION.
set -euo pipefail

source_dir=$(cd "$1" && pwd -P)
out=$2
native=$(dpkg --print-architecture 2>/dev/null || true)
arch=${3:-$native}
jobs=${4:-$(nproc 2>/dev/null || echo 2)}
packaging=$(cd "$(dirname "$0")" && pwd)

for tool in dpkg-buildpackage dh dh_auto_configure cmake python3 readelf; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "make deb: needs $tool (apt-get install dpkg-dev debhelper cmake python3 binutils)" >&2
    exit 1
  }
done

version=$(sh "$packaging/version.sh" "$source_dir")
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd -P)
copy=$out/kalendrix-$version
mkdir "$copy"
top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$source_dir" ]; then
  (cd "$source_dir" && git ls-files -z --cached |
    while IFS= read -r -d '' file; do
      [ -e "$file" ] && printf '%s\0' "$file"
    done | tar --null -T - -cf -) | tar -xf - -C "$copy"
  epoch=$(git -C "$source_dir" log -1 --format=%ct HEAD)
else
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -xf - -C "$copy"
  epoch=$(cd "$copy" && dpkg-parsechangelog -S Timestamp)
fi
[ -f "$copy/VERSION" ] || printf '%s\n' "$version" >"$copy/VERSION"
# The package's time stamps: the commit's (the release's), else the newest
# changelog entry's.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$epoch}
find "$copy" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

options=(-us -uc -b)
[ "$arch" = "$native" ] || options+=(-a"$arch")
(cd "$copy" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage "${options[@]}")
ls "$out"/kalendrix_*_"$arch".deb
