#!/bin/sh
# Times two shell commands side by side, A B A B, and prints the median of
# the pairs' wall-clock ratios A/B, with their spread: on a shared machine
# whose speed drifts, only the paired ratio means anything.
#
#   bench/pairs.sh PAIRS 'COMMAND A' 'COMMAND B'
#
# Each command runs under sh -c, so it may redirect its streams. Needs sh,
# date with %N and python3.
set -eu
[ $# -eq 3 ] || { echo "usage: $0 PAIRS 'COMMAND A' 'COMMAND B'" >&2; exit 1; }
pairs=$1 a=$2 b=$3
case $pairs in '' | *[!0-9]* | 0) echo "$0: PAIRS must be a count" >&2; exit 1 ;; esac
run() {
  start=$(date +%s%N)
  sh -c "$1"
  end=$(date +%s%N)
  echo $((end - start))
}
run "$a" >/dev/null; run "$b" >/dev/null  # warm-up
i=0
times=
while [ "$i" -lt "$pairs" ]; do
  times="$times $(run "$a") $(run "$b")"
  i=$((i + 1))
done
python3 - $times <<'PY'
import statistics, sys
t = [int(x) for x in sys.argv[1:]]
a, b = t[0::2], t[1::2]
ratios = sorted(x / y for x, y in zip(a, b))
print(f"A {statistics.median(a) / 1e9:.4f} s, B {statistics.median(b) / 1e9:.4f} s (medians)")
print(f"A/B {statistics.median(ratios):.2f}x (pairs {len(ratios)}, "
      f"{ratios[0]:.2f}x to {ratios[-1]:.2f}x)")
PY
