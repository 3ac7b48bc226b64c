#!/usr/bin/env python3
"""Draws kalendrix.ico (16, 32 and 48 pixels) from the program's own screen:
the screen after one computation, as the in-memory platform shows it, from
its title to the line of the totals, with every cell that holds a character as a bar of its foreground colour
and every other cell in its background colour, cut to the cells in use,
made square and scaled down by ImageMagick.

  make_icon.py SCREEN_SCRIPT OUT.ico

SCREEN_SCRIPT is the test build's web_screen_script (make test-build puts
it in build-test/tests/). The icon is committed; run this again when the
screen changes.
"""
import json
import subprocess
import sys
import tempfile

CGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500,
       0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF,
       0xFFFF55, 0xFFFFFF]
# A cell in pixels: a bar of ink over a gap row, as text lines look.
CELL_W, CELL_H, INK_H = 2, 4, 3
CODES = {",": "Comma", "\r": "Enter"}


def script(text):
    lines = []
    for c in text:
        key = "Enter" if c == "\r" else c
        code = CODES.get(c, f"Digit{c}")
        lines.append(f"key\t{key}\t{code}\t0")
    return "\n".join(lines) + "\n"


def main():
    tool, out = sys.argv[1], sys.argv[2]
    done = subprocess.run([tool], input=script("1,31,2000\r3,1,2000\r"),
                          stdout=subprocess.PIPE, text=True, check=True)
    screen = json.loads(done.stdout)["snapshots"][-1]
    rows, attributes = screen["rows"], screen["attributes"]
    # From the title down to the line of the totals: the part that still
    # shows as lines of text at 48 pixels.
    last = next(r for r, row in enumerate(rows) if "Total Time" in row)
    used = [(r, c) for r, row in enumerate(rows[:last + 1])
            for c, ch in enumerate(row) if ch != " "]
    top = max(0, min(r for r, _ in used) - 1)
    bottom = min(len(rows) - 1, max(r for r, _ in used) + 1)
    left = max(0, min(c for _, c in used) - 1)
    right = min(len(rows[0]) - 1, max(c for _, c in used) + 1)
    width = (right - left + 1) * CELL_W
    height = (bottom - top + 1) * CELL_H
    side = max(width, height)
    background = CGA[(attributes[top][left] >> 4) & 7]
    pixels = [[background] * side for _ in range(side)]
    x0, y0 = (side - width) // 2, (side - height) // 2
    for r in range(top, bottom + 1):
        for c in range(left, right + 1):
            attribute = attributes[r][c]
            ink = CGA[attribute & 15] if rows[r][c] != " " else None
            paper = CGA[(attribute >> 4) & 7]
            for dy in range(CELL_H):
                for dx in range(CELL_W):
                    colour = ink if ink is not None and dy < INK_H else paper
                    pixels[y0 + (r - top) * CELL_H + dy][
                        x0 + (c - left) * CELL_W + dx] = colour
    with tempfile.NamedTemporaryFile(suffix=".ppm") as image:
        image.write(b"P6 %d %d 255\n" % (side, side))
        image.write(bytes(v for row in pixels for p in row
                          for v in ((p >> 16) & 255, (p >> 8) & 255, p & 255)))
        image.flush()
        subprocess.run(["convert", image.name, "-filter", "Box",
                        "-define", "icon:auto-resize=48,32,16", out],
                       check=True)


if __name__ == "__main__":
    main()
