#!/bin/sh
# The batch benchmark: kalendrix against a minimal C program doing the same
# parse, day count and write, both with standard input from a file and
# standard output to /dev/null, run in turns in the same session.
#
# Usage: bench/batch/run.sh [N]
#   N            computations per run (default 1000000)
# Environment:
#   BUILD_DIR    where kalendrix, the reference and the inputs are built
#                (default: build-bench-batch in the repository)
#   REPEAT       timed runs of each program; the fastest counts (default 3)
#   STRICT=1     exit with status 2 when a target is missed
#
# Targets: kalendrix within 2x the computations per second of the C
# program, and a peak resident set of kalendrix under 4 MiB.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-1000000}
build=${BUILD_DIR:-$root/build-bench-batch}
repeat=${REPEAT:-3}

case $count in
  '' | *[!0-9]* | 0) echo "usage: $0 [N]   (N > 0 computations)" >&2; exit 1 ;;
esac
if [ ! -x /usr/bin/time ]; then
  echo "$0: /usr/bin/time is needed for the peak memory" >&2
  exit 1
fi

echo "== building kalendrix (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DKALENDRIX_TESTS=OFF -DKALENDRIX_BENCH=OFF >/dev/null
cmake --build "$build" --target kalendrix -j"$(nproc 2>/dev/null || echo 4)" \
  >/dev/null
kalendrix=$build/kalendrix
reference=$build/batch_reference
${CC:-cc} -O2 -o "$reference" "$here/reference.c"

# The inputs are kept between runs; they change only with N.
input=$build/batch-input-$count.txt
if [ ! -s "$input" ] || [ "$here/make_input.py" -nt "$input" ]; then
  echo "== making the input of $count computations"
  python3 "$here/make_input.py" "$count" > "$input"
fi
sample=$build/batch-input-1000.txt
if [ ! -s "$sample" ] || [ "$here/make_input.py" -nt "$sample" ]; then
  python3 "$here/make_input.py" 1000 > "$sample"
fi

# Both write about the same transcript; the bytes per computation show it.
kal_bytes=$("$kalendrix" < "$sample" | wc -c)
ref_bytes=$("$reference" < "$sample" | wc -c)
echo "== output of 1000 computations: kalendrix $kal_bytes bytes," \
  "reference $ref_bytes bytes"

now_ns() { date +%s%N; }

# Runs "$1" once on the input; sets elapsed_ns and peak_kib.
timed_run() {
  mem=$build/batch-peak.txt
  start=$(now_ns)
  status=0
  /usr/bin/time -f %M -o "$mem" "$1" < "$input" > /dev/null || status=$?
  end=$(now_ns)
  if [ "$status" -ne 0 ]; then
    echo "$0: $1 ended with status $status" >&2
    exit 1
  fi
  elapsed_ns=$((end - start))
  peak_kib=$(tail -n 1 "$mem")
}

echo "== timing $repeat runs of each, in turns"
best_kal=0
best_ref=0
peak_kal=0
peak_ref=0
i=0
while [ "$i" -lt "$repeat" ]; do
  timed_run "$kalendrix"
  if [ "$best_kal" -eq 0 ] || [ "$elapsed_ns" -lt "$best_kal" ]; then
    best_kal=$elapsed_ns
  fi
  if [ "$peak_kib" -gt "$peak_kal" ]; then peak_kal=$peak_kib; fi
  timed_run "$reference"
  if [ "$best_ref" -eq 0 ] || [ "$elapsed_ns" -lt "$best_ref" ]; then
    best_ref=$elapsed_ns
  fi
  if [ "$peak_kib" -gt "$peak_ref" ]; then peak_ref=$peak_kib; fi
  i=$((i + 1))
done

awk -v n="$count" -v k="$best_kal" -v r="$best_ref" \
    -v km="$peak_kal" -v rm="$peak_ref" 'BEGIN {
  kr = n / (k / 1e9); rr = n / (r / 1e9); ratio = k / r;
  printf "%-10s %10.3f s %14.0f computations/s   peak %6d KiB\n",
         "kalendrix", k / 1e9, kr, km;
  printf "%-10s %10.3f s %14.0f computations/s   peak %6d KiB\n",
         "reference", r / 1e9, rr, rm;
  printf "ratio      %.2fx the time of the reference (target: 2x or less)\n",
         ratio;
  printf "peak       %.2f MiB (target: under 4 MiB)\n", km / 1024;
  speed = ratio <= 2 ? "met" : "missed";
  memory = km < 4096 ? "met" : "missed";
  printf "speed target %s, memory target %s\n", speed, memory;
  exit (speed == "met" && memory == "met") ? 0 : 3;
}' || verdict=$?
if [ "${verdict:-0}" -eq 3 ] && [ "${STRICT:-0}" = 1 ]; then exit 2; fi
exit 0
