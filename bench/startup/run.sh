#!/bin/sh
# Start-up to the first full screen, and peak memory, of the calculator on
# an 80x25 pseudo-terminal, against a minimal raw-mode program that draws
# one such screen.
#
#   bench/startup/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR holds the built kalendrix (default: build); RUNS per program
# (default: 200), in turns. The helpers are compiled into
# BUILD_DIR/bench-startup.
# With valgrind installed, the instructions of a whole one-computation run
# with both streams redirected are counted too (target: under 600,000).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-200}
program="$build/kalendrix"
out="$build/bench-startup"
cxx=${CXX:-c++}
[ -x "$program" ] || { echo "no $program: build the project first" >&2; exit 1; }
mkdir -p "$out"
# The minimal program is linked as kalendrix is in that build: with the C++
# run-time linked in (KALENDRIX_STATIC_RUNTIME, on by default), or shared.
link=
if grep -q '^KALENDRIX_STATIC_RUNTIME:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  link="-static-libstdc++ -static-libgcc"
fi
$cxx -std=c++20 -O2 -o "$out/minimal_screen" "$here/minimal_screen.cpp" $link
$cxx -std=c++20 -O2 -o "$out/startup_timer" "$here/startup_timer.cpp" -lutil

# Both programs end their first screen by showing the underline cursor.
# They run in turns, A B A B, one start each, so that a drift of the
# machine's speed meets both alike.
marker=$(printf '\033[3 q')
pairs=$out/pairs.txt
: > "$pairs"
i=0
while [ "$i" -lt "$runs" ]; do
  set -- $("$out/startup_timer" "$out/minimal_screen" "$marker" 1)
  base=$1 base_rss=$3
  set -- $("$out/startup_timer" "$program" "$marker" 1)
  echo "$base $1" >> "$pairs"
  i=$((i + 1))
done
set -- $(python3 - "$pairs" <<'PY'
import statistics, sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
a = [r[0] for r in rows]
b = [r[1] for r in rows]
print("%.3f %.3f %.3f %.3f %.3f" % (statistics.median(a), min(a),
      statistics.median(b), min(b), statistics.median(y / x for x, y in rows)))
PY
)
base_median=$1 base_best=$2 median=$3 best=$4 pair_ratio=$5
# Peak memory over whole runs: one computation, then E.
set -- $("$out/startup_timer" "$program" "$marker" 20 "$(printf '1,31,2000\r3,1,2000\re')")
rss=$3

echo "first full screen, median of $runs runs in turns (fastest):"
echo "  minimal raw-mode program  ${base_median} ms (${base_best} ms)"
echo "  kalendrix                 ${median} ms (${best} ms)"
awk -v a="$median" -v b="$base_median" -v p="$pair_ratio" \
  'BEGIN { printf "  ratio of the medians      %.2f (target: 1 or below)\n", a / b
           printf "  median of the pairs\x27 ratios %.2f\n", p }'
echo "peak resident memory (ru_maxrss):"
echo "  minimal raw-mode program  ${base_rss} KiB"
echo "  kalendrix, one computation ${rss} KiB"
if command -v valgrind >/dev/null 2>&1; then
  printf '1,31,2000\r3,1,2000\rE' > "$out/one-computation.txt"
  # In an empty environment, so that the count does not depend on the size
  # of the caller's environment, which the C library's start walks through.
  instructions=$(env -i "$(command -v valgrind)" --tool=callgrind \
    --callgrind-out-file=/dev/null \
    "$program" < "$out/one-computation.txt" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *//p')
  echo "instructions of a one-computation batch run (callgrind, env -i):"
  echo "  kalendrix                 ${instructions} (target under 600000)"
fi
