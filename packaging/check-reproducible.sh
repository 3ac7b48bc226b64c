#!/bin/sh
# Makes the release again from a fresh clone of the commit at HEAD, in a
# folder elsewhere and under another umask, and compares its SHA256SUMS
# with those of a release made before:
#   sh packaging/check-reproducible.sh SOURCE_DIR DIST_DIR [JOBS]
set -eu
source_dir=$(cd "$1" && pwd)
dist=$(cd "$2" && pwd)
jobs=${3:-}
other=$(mktemp -d "${TMPDIR:-/tmp}/kalendrix-reproduce.XXXXXX")
trap 'rm -rf "$other"' EXIT

umask 077
git clone --quiet --no-hardlinks "$source_dir" "$other/clone"
git -C "$other/clone" checkout --quiet "$(git -C "$source_dir" rev-parse HEAD)"
if ! bash "$other/clone/packaging/dist.sh" "$other/clone" "$other/dist" "$other/work" \
    $jobs >"$other/dist.log" 2>&1; then
  tail -n 40 "$other/dist.log" >&2
  echo "FAIL: make dist from a fresh clone" >&2
  exit 1
fi
if ! diff -u "$dist/SHA256SUMS" "$other/dist/SHA256SUMS"; then
  echo "FAIL: the release from a fresh clone in $other has other sums (- before, + again)" >&2
  exit 1
fi
echo "reproducible: a fresh clone's release has the same SHA256SUMS"
