#!/usr/bin/env python3
"""Writes the redirected input of a batch run of N computations.

Each computation is a starting date "m,d,y" and an ending date "m,d,y",
each ended by a carriage return as Enter, then the reply key: "N" for the
next computation, "E" after the last one. The dates are real days from
1900 to 2099 in the calculator's calendar (every year divisible by 4 has a
29th of February), the ending date never before the starting one, so that
any day-number formula gives the same span as the calculator.

Usage: make_input.py N [SEED] > input
"""

import random
import sys

MONTH_LENGTHS = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)


def days_in_month(month, year):
    if month == 2 and year % 4 == 0:
        return 29
    return MONTH_LENGTHS[month - 1]


def random_date(rng):
    year = rng.randint(1900, 2099)
    month = rng.randint(1, 12)
    return (year, month, rng.randint(1, days_in_month(month, year)))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) == 3 else 1)
    out = sys.stdout.buffer
    chunk = []
    for i in range(count):
        first, second = sorted((random_date(rng), random_date(rng)))
        reply = "E" if i == count - 1 else "N"
        chunk.append("%d,%d,%d\r%d,%d,%d\r%s" % (
            first[1], first[2], first[0], second[1], second[2], second[0],
            reply))
        if len(chunk) == 10000:
            out.write("".join(chunk).encode("ascii"))
            chunk.clear()
    out.write("".join(chunk).encode("ascii"))


if __name__ == "__main__":
    main()
