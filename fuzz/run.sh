#!/bin/sh
# Builds the libFuzzer targets with clang and runs each of them, side by
# side, for a bounded time.
#
# Usage: fuzz/run.sh [SECONDS]
#   SECONDS      how long each target runs (default 20)
# Environment:
#   BUILD_DIR    the fuzz build (default: build-fuzz in the repository)
#   TARGETS      the targets to run (default: every fuzz/*.cpp)
#
# The inputs each target finds are kept in $BUILD_DIR/fuzz/found/<target>
# and read again by the next run, so that runs add up; the committed seeds
# in fuzz/corpus/<target> are only read. A crash, a leak, a hang of more
# than 10 s or a failed check leaves its input in
# $BUILD_DIR/fuzz/artifacts/<target>/ and makes the script exit with 1.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-20}
build=${BUILD_DIR:-$root/build-fuzz}

case $seconds in
  '' | *[!0-9]* | 0) echo "usage: $0 [SECONDS]   (SECONDS > 0)" >&2; exit 1 ;;
esac

if [ -z "${TARGETS:-}" ]; then
  TARGETS=$(for source in "$here"/*.cpp; do basename "$source" .cpp; done)
fi

echo "== building the fuzz targets in $build"
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" \
  -DKALENDRIX_FUZZ=ON -DKALENDRIX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 4)" --target $TARGETS \
  >/dev/null

echo "== running each target for $seconds s"
pids=""
for target in $TARGETS; do
  found=$build/fuzz/found/$target
  artifacts=$build/fuzz/artifacts/$target
  mkdir -p "$found" "$artifacts"
  # The same bounds as fuzz/CMakeLists.txt sets for the ctest runs.
  case $target in
    fuzz_keystrokes) max_len=-max_len=1024 ;;
    fuzz_redirected_input) max_len=-max_len=512 ;;
    *) max_len= ;;
  esac
  # shellcheck disable=SC2086
  "$build/fuzz/$target" -max_total_time="$seconds" $max_len -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$found" "$here/corpus/$target" > "$build/fuzz/$target.log" 2>&1 &
  pids="$pids $!"
done

failed=0
set -- $pids
for target in $TARGETS; do
  status=0
  wait "$1" || status=$?
  shift
  log=$build/fuzz/$target.log
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  if [ "$status" -eq 0 ]; then
    printf '%-24s ok      %s\n' "$target" "$done_line"
  else
    failed=1
    printf '%-24s FAILED  (status %s), see %s\n' "$target" "$status" "$log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz_)|Test unit written' "$log" |
      sed 's/^/    /' || true
  fi
done
exit "$failed"
