#!/bin/sh
# The batch benchmark: kalendrix against a minimal C program doing the same
# parse, day count and write, both with standard input from a file and
# standard output to /dev/null, run in turns in the same session: each
# round runs every program once, and the median of each program's times
# counts, since the machine may be shared and noisy.
#
# Usage: bench/batch/run.sh [N]
#   N            computations per run (default 1000000)
# Environment:
#   BUILD_DIR    where kalendrix, the reference and the inputs are built
#                (default: build-bench-batch in the repository)
#   REPEAT       rounds (default 3)
#   YARDSTICK    a C source of another program of the same batch job, timed
#                in the same rounds; when a gen_pairs.py lies beside it, all
#                three programs run on its input of N computations instead
#   KALENDRIX    a kalendrix binary to time instead of building one
#   STRICT=1     exit with status 2 when a target is missed
#   INSTRUCTIONS=1  also count the instructions per computation of each
#                program with valgrind's callgrind: the difference between
#                runs on N and on N/10 computations, divided by 9N/10, which
#                leaves the start-up out (needs valgrind)
#
# Targets: kalendrix within 1.35x the time of the yardstick when one is
# given (else 2x that of the C reference), a peak resident set of
# kalendrix under 4 MiB, and with INSTRUCTIONS=1 and a yardstick, within
# 1.5x of the yardstick's instructions per computation.
# Needs sh, cmake, a C compiler, python3 and /usr/bin/time.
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

if [ -n "${KALENDRIX:-}" ]; then
  kalendrix=$KALENDRIX
  mkdir -p "$build"
else
  echo "== building kalendrix (Release) in $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DKALENDRIX_TESTS=OFF -DKALENDRIX_BENCH=OFF >/dev/null
  cmake --build "$build" --target kalendrix \
    -j"$(nproc 2>/dev/null || echo 4)" >/dev/null
  kalendrix=$build/kalendrix
fi
reference=$build/batch_reference
${CC:-cc} -O2 -o "$reference" "$here/reference.c"

yardstick=
if [ -n "${YARDSTICK:-}" ]; then
  if [ ! -f "$YARDSTICK" ]; then
    echo "$0: YARDSTICK=$YARDSTICK is not a file" >&2
    exit 1
  fi
  yardstick=$build/batch_yardstick
  ${CC:-cc} -O2 -o "$yardstick" "$YARDSTICK"
fi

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
pairs=$(dirname "${YARDSTICK:-.}")/gen_pairs.py
if [ -n "$yardstick" ] && [ -f "$pairs" ]; then
  input=$build/pairs_$count.batch
  if [ ! -s "$input" ] || [ "$pairs" -nt "$input" ]; then
    echo "== making the yardstick's input of $count computations"
    python3 "$pairs" --outdir "$build" "$count" >/dev/null
  fi
fi
echo "== input: $input"

if [ "${INSTRUCTIONS:-0}" = 1 ]; then
  tenth=$((count / 10))
  [ "$tenth" -gt 0 ] || { echo "$0: INSTRUCTIONS=1 needs N >= 10" >&2; exit 1; }
  small=$build/batch-input-$tenth.txt
  if [ "$input" = "$build/pairs_$count.batch" ]; then
    small=$build/pairs_$tenth.batch
    [ -s "$small" ] || python3 "$pairs" --outdir "$build" "$tenth" >/dev/null
  elif [ ! -s "$small" ] || [ "$here/make_input.py" -nt "$small" ]; then
    python3 "$here/make_input.py" "$tenth" > "$small"
  fi
  # The instructions of one whole run of "$1" on "$2".
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" < "$2" \
      2>&1 >/dev/null | sed -n 's/.*Collected : *//p'
  }
  echo "== instructions per computation (callgrind, $count and $tenth computations)"
  for program in "$kalendrix" "$reference" $yardstick; do
    big=$(instructions "$program" "$input")
    little=$(instructions "$program" "$small")
    each=$(( (big - little) / (count - tenth) ))
    echo "  $(basename "$program"): $big and $little, $each per computation"
    case $program in
      "$kalendrix") kalendrix_each=$each ;;
      "$yardstick") yardstick_each=$each ;;
    esac
  done
  if [ -n "$yardstick" ]; then
    # 1.5x the yardstick's count, in whole numbers: 10 * k <= 15 * y.
    if [ $((10 * kalendrix_each)) -le $((15 * yardstick_each)) ]; then
      echo "target     1.5x the yardstick's instructions or less: met"
    else
      echo "target     1.5x the yardstick's instructions or less: missed"
      instructions_missed=1
    fi
  fi
fi

# They write about the same transcript; the bytes per computation show it.
kal_bytes=$("$kalendrix" < "$sample" | wc -c)
ref_bytes=$("$reference" < "$sample" | wc -c)
echo "== output of 1000 computations: kalendrix $kal_bytes bytes," \
  "reference $ref_bytes bytes"

now_ns() { date +%s%N; }

# Runs "$1" once on the input and adds its time in nanoseconds to the file
# "$2", its peak resident set in KiB to "$2.peak".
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
  echo $((end - start)) >> "$2"
  tail -n 1 "$mem" >> "$2.peak"
}

times=$build/batch-times
rm -f "$times".*
echo "== timing $repeat rounds, each program once a round, in turns"
i=0
while [ "$i" -lt "$repeat" ]; do
  timed_run "$kalendrix" "$times.kalendrix"
  timed_run "$reference" "$times.reference"
  if [ -n "$yardstick" ]; then timed_run "$yardstick" "$times.yardstick"; fi
  i=$((i + 1))
done

python3 - "$count" "$times" "$yardstick" <<'PY' || verdict=$?
import statistics, sys
count, times, yardstick = int(sys.argv[1]), sys.argv[2], sys.argv[3]
names = ["kalendrix", "reference"] + (["yardstick"] if yardstick else [])
median, peak = {}, {}
for name in names:
    with open(f"{times}.{name}") as f:
        median[name] = statistics.median(int(line) for line in f) / 1e9
    with open(f"{times}.{name}.peak") as f:
        peak[name] = max(int(line) for line in f)
for name in names:
    print(f"{name:<10} {median[name]:10.3f} s (median) "
          f"{count / median[name]:14.0f} computations/s   "
          f"peak {peak[name]:6d} KiB")
for name in names[1:]:
    print(f"ratio      {median['kalendrix'] / median[name]:.2f}x the time of "
          f"the {name}")
target = names[-1]
bound = 1.35 if yardstick else 2
ratio = median["kalendrix"] / median[target]
speed = "met" if ratio <= bound else "missed"
memory = "met" if peak["kalendrix"] < 4096 else "missed"
print(f"target     {bound}x the {target}'s time or less: {speed}; "
      f"peak {peak['kalendrix'] / 1024:.2f} MiB, under 4 MiB: {memory}")
sys.exit(0 if speed == memory == "met" else 3)
PY
if [ "${STRICT:-0}" = 1 ] &&
   { [ "${verdict:-0}" -eq 3 ] || [ "${instructions_missed:-0}" = 1 ]; }; then
  exit 2
fi
exit 0
