#!/usr/bin/env python3
"""Turns a coloured tmux pane capture into a picture of the terminal screen.

Reads the output of `tmux capture-pane -p -e` (text with SGR sequences) and
draws it as a grid of character cells, each with its own background and
foreground colour, as an SVG file and, if asked, as a PNG file.  The PNG is
drawn here with a small TrueType rasteriser, so no imaging library is needed:
only the Python standard library and a monospace .ttf font.

Usage:
  render_screen.py [options] CAPTURE [--svg OUT.svg] [--png OUT.png]

CAPTURE may be "-" for standard input.  Run with --help for the options.
"""

import argparse
import math
import re
import struct
import sys
import unicodedata
import zlib

# The 16 colours of a PC text screen, by the PC's own colour number.
PC_PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00),
    (0x00, 0xAA, 0xAA), (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA),
    (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55),
    (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55),
    (0xFF, 0xFF, 0xFF),
]

# SGR numbers its colours in the other order (black, red, green, yellow,
# blue, magenta, cyan, white): SGR 44 is the PC's blue, colour 1, and SGR 33
# its brown, colour 6.  SGR 30-37/40-47 and 90-97/100-107 and the first 16
# entries of the 256-colour palette all go through this table.
SGR_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]
SGR_PALETTE = [PC_PALETTE[SGR_TO_PC[i]] for i in range(16)]

DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
DEFAULT = "default"  # the terminal's own foreground or background colour


def PaletteColour(index):
    """The RGB of a 256-colour index: the 16 colours, the 6x6x6 cube, greys."""
    if index < 16:
        return SGR_PALETTE[index]
    if index < 232:
        levels = (0, 95, 135, 175, 215, 255)
        index -= 16
        return (levels[index // 36], levels[index // 6 % 6], levels[index % 6])
    grey = 8 + 10 * (index - 232)
    return (grey, grey, grey)


def ParseColourArg(text):
    """A colour given on the command line: #RRGGBB or an SGR 256-colour
    index (so 4 is blue and 1 red, as in SGR 34 and 31)."""
    text = text.strip()
    if re.fullmatch(r"#?[0-9A-Fa-f]{6}", text):
        text = text.lstrip("#")
        return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))
    if re.fullmatch(r"\d+", text) and int(text) < 256:
        return PaletteColour(int(text))
    raise argparse.ArgumentTypeError(
        "a colour is #RRGGBB or an SGR colour index 0-255: %r" % text)


class Style:
    """The graphic rendition in force: colours and attributes."""

    __slots__ = ("fg", "bg", "bold", "dim", "italic", "underline", "blink",
                 "reverse", "hidden", "strike")

    def __init__(self):
        self.Reset()

    def Reset(self):
        self.fg = DEFAULT
        self.bg = DEFAULT
        self.bold = self.dim = self.italic = self.underline = False
        self.blink = self.reverse = self.hidden = self.strike = False

    def Copy(self):
        other = Style.__new__(Style)
        for name in Style.__slots__:
            setattr(other, name, getattr(self, name))
        return other


def _ExtendedColour(fields):
    """Reads "5;n" or "2;r;g;b" (already split); returns (colour, used)."""
    if not fields:
        return None, 0
    if fields[0] == 5 and len(fields) >= 2:
        return (PaletteColour(fields[1]) if 0 <= fields[1] < 256 else None), 2
    if fields[0] == 2 and len(fields) >= 4:
        rgb = tuple(min(max(v, 0), 255) for v in fields[1:4])
        return rgb, 4
    return None, len(fields)


def ApplySgr(style, params):
    """Applies the parameter string of one SGR sequence to style."""
    if params == "":
        style.Reset()
        return
    parts = params.split(";")
    i = 0
    while i < len(parts):
        part = parts[i]
        i += 1
        if ":" in part:
            # Sub-parameter form: 38:2::r:g:b, 38:2:r:g:b, 38:5:n, 4:3 ...
            sub = part.split(":")
            head = int(sub[0] or 0)
            if head in (38, 48):
                rest = sub[1:]
                if rest and rest[0] == "2" and len(rest) >= 5:
                    rest = [rest[0]] + rest[-3:]  # drop the colour space id
                colour, _ = _ExtendedColour([int(v or 0) for v in rest])
                if colour is not None:
                    if head == 38:
                        style.fg = colour
                    else:
                        style.bg = colour
            elif head == 4:
                style.underline = int(sub[1] or 0) != 0 if len(sub) > 1 else True
            continue
        code = int(part) if part.isdigit() else 0
        if code == 0:
            style.Reset()
        elif code == 1:
            style.bold = True
        elif code == 2:
            style.dim = True
        elif code == 3:
            style.italic = True
        elif code in (4, 21):
            style.underline = True
        elif code in (5, 6):
            style.blink = True
        elif code == 7:
            style.reverse = True
        elif code == 8:
            style.hidden = True
        elif code == 9:
            style.strike = True
        elif code == 22:
            style.bold = style.dim = False
        elif code == 23:
            style.italic = False
        elif code == 24:
            style.underline = False
        elif code == 25:
            style.blink = False
        elif code == 27:
            style.reverse = False
        elif code == 28:
            style.hidden = False
        elif code == 29:
            style.strike = False
        elif 30 <= code <= 37:
            style.fg = SGR_PALETTE[code - 30]
        elif 40 <= code <= 47:
            style.bg = SGR_PALETTE[code - 40]
        elif 90 <= code <= 97:
            style.fg = SGR_PALETTE[code - 90 + 8]
        elif 100 <= code <= 107:
            style.bg = SGR_PALETTE[code - 100 + 8]
        elif code == 39:
            style.fg = DEFAULT
        elif code == 49:
            style.bg = DEFAULT
        elif code in (38, 48, 58):
            fields = []
            for value in parts[i:i + 5]:
                fields.append(int(value) if value.isdigit() else 0)
            colour, used = _ExtendedColour(fields)
            i += used
            if colour is not None and code != 58:
                if code == 38:
                    style.fg = colour
                else:
                    style.bg = colour


class Cell:
    __slots__ = ("text", "style", "wide", "filler")

    def __init__(self, text, style, wide=False, filler=False):
        self.text = text  # one character, maybe with combining marks
        self.style = style
        self.wide = wide  # takes this cell and the next
        self.filler = filler  # the right half of a wide character


def CharWidth(ch):
    """Cells taken by a character: 0 for combining marks, 2 for wide ones."""
    if unicodedata.combining(ch) or unicodedata.category(ch) in ("Mn", "Me"):
        return 0
    if ch in "\u200b\u200c\u200d\u2060\ufeff":
        return 0
    if unicodedata.east_asian_width(ch) in ("W", "F"):
        return 2
    return 1


_ESCAPE = re.compile(
    r"\x1b(?:\[([0-?]*)[ -/]*([@-~])"  # CSI
    r"|\][^\x07\x1b]*(?:\x07|\x1b\\)?"  # OSC (hyperlinks and such)
    r"|[P^_][^\x1b]*(?:\x1b\\)?"  # DCS, PM, APC
    r"|[ -/]*[0-~]?)")  # any other escape


def ParseCapture(text, cols, rows, blank_bg):
    """Builds the rows x cols grid of cells from a capture.

    The capture's SGR state carries from one line to the next, as tmux writes
    only the changes.  Cells the capture leaves out (tmux drops the blank end
    of each line, erased cells included) become blanks in the default
    foreground on blank_bg.
    """
    blank_style = Style()
    blank_style.bg = blank_bg
    grid = []
    style = Style()
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines[:rows]:
        row = []
        pos = 0
        while pos < len(line):
            ch = line[pos]
            if ch == "\x1b":
                match = _ESCAPE.match(line, pos)
                if match.group(2) == "m":
                    ApplySgr(style, match.group(1))
                pos = max(match.end(), pos + 1)
                continue
            pos += 1
            if ch == "\t":
                while len(row) < cols and (len(row) == 0 or len(row) % 8):
                    row.append(Cell(" ", style.Copy()))
                continue
            if ch == "\r":
                continue
            if ord(ch) < 0x20 or 0x7F <= ord(ch) < 0xA0:
                continue
            width = CharWidth(ch)
            if width == 0:
                # A combining mark joins the character before it.
                for cell in reversed(row):
                    if not cell.filler:
                        cell.text += ch
                        break
                continue
            if len(row) + width > cols:
                continue
            row.append(Cell(ch, style.Copy(), wide=width == 2))
            if width == 2:
                row.append(Cell("", row[-1].style, filler=True))
        while len(row) < cols:
            row.append(Cell(" ", blank_style))
        grid.append(row)
    while len(grid) < rows:
        grid.append([Cell(" ", blank_style) for _ in range(cols)])
    return grid


def Blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def CellColours(style, default_fg, default_bg):
    """The background and foreground RGB that a cell shows."""
    fg = default_fg if style.fg == DEFAULT else style.fg
    bg = default_bg if style.bg == DEFAULT else style.bg
    if style.reverse:
        fg, bg = bg, fg
    if style.dim:
        fg = Blend(fg, bg, 0.5)
    return bg, fg


def Hex(rgb):
    return "#%02X%02X%02X" % rgb


# ---------------------------------------------------------------- TrueType


class Font:
    """Reads the outlines and metrics of a TrueType (glyf) font."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = data = f.read()
        num_tables = struct.unpack_from(">H", data, 4)[0]
        self.tables = {}
        for i in range(num_tables):
            tag, _, offset, length = struct.unpack_from(">4sIII", data,
                                                        12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (offset, length)
        for needed in ("head", "hhea", "hmtx", "loca", "glyf", "cmap",
                       "maxp"):
            if needed not in self.tables:
                raise ValueError("%s: not a TrueType outline font (no %s)" %
                                 (path, needed))
        head = self.tables["head"][0]
        self.units_per_em = struct.unpack_from(">H", data, head + 18)[0]
        self.long_loca = struct.unpack_from(">h", data, head + 50)[0] == 1
        hhea = self.tables["hhea"][0]
        self.ascender, self.descender = struct.unpack_from(">hh", data,
                                                           hhea + 4)
        self.num_hmetrics = struct.unpack_from(">H", data, hhea + 34)[0]
        self.num_glyphs = struct.unpack_from(">H", data,
                                             self.tables["maxp"][0] + 4)[0]
        self.advance = struct.unpack_from(">H", data,
                                          self.tables["hmtx"][0])[0]
        self._cmap = self._ReadCmap()
        self._glyph_cache = {}

    def _ReadCmap(self):
        data = self.data
        cmap = self.tables["cmap"][0]
        count = struct.unpack_from(">H", data, cmap + 2)[0]
        best = None
        for i in range(count):
            platform, encoding, offset = struct.unpack_from(
                ">HHI", data, cmap + 4 + 8 * i)
            fmt = struct.unpack_from(">H", data, cmap + offset)[0]
            rank = {(3, 10, 12): 0, (0, 4, 12): 1, (3, 1, 4): 2,
                    (0, 3, 4): 3}.get((platform, encoding, fmt))
            if rank is None and fmt in (4, 12) and platform == 0:
                rank = 4
            if rank is not None and (best is None or rank < best[0]):
                best = (rank, cmap + offset, fmt)
        if best is None:
            raise ValueError("font has no Unicode character map")
        return best[1], best[2]

    def GlyphIndex(self, code):
        data = self.data
        at, fmt = self._cmap
        if fmt == 12:
            groups = struct.unpack_from(">I", data, at + 12)[0]
            lo, hi = 0, groups
            while lo < hi:
                mid = (lo + hi) // 2
                start, end, glyph = struct.unpack_from(">III", data,
                                                       at + 16 + 12 * mid)
                if code < start:
                    hi = mid
                elif code > end:
                    lo = mid + 1
                else:
                    return glyph + code - start
            return 0
        if code > 0xFFFF:
            return 0
        segments = struct.unpack_from(">H", data, at + 6)[0] // 2
        ends = at + 14
        starts = ends + 2 * segments + 2
        deltas = starts + 2 * segments
        range_offsets = deltas + 2 * segments
        for i in range(segments):
            end = struct.unpack_from(">H", data, ends + 2 * i)[0]
            if code > end:
                continue
            start = struct.unpack_from(">H", data, starts + 2 * i)[0]
            if code < start:
                return 0
            delta = struct.unpack_from(">h", data, deltas + 2 * i)[0]
            where = range_offsets + 2 * i
            range_offset = struct.unpack_from(">H", data, where)[0]
            if range_offset == 0:
                return (code + delta) & 0xFFFF
            glyph = struct.unpack_from(
                ">H", data, where + range_offset + 2 * (code - start))[0]
            return (glyph + delta) & 0xFFFF if glyph else 0
        return 0

    def _GlyphOffset(self, index):
        loca = self.tables["loca"][0]
        if self.long_loca:
            begin, end = struct.unpack_from(">II", self.data, loca + 4 * index)
        else:
            begin, end = struct.unpack_from(">HH", self.data, loca + 2 * index)
            begin, end = begin * 2, end * 2
        return begin, end

    def Contours(self, index, depth=0):
        """The glyph's closed contours: lists of (x, y, on_curve) in units."""
        if index in self._glyph_cache:
            return self._glyph_cache[index]
        if index >= self.num_glyphs or depth > 8:
            return []
        begin, end = self._GlyphOffset(index)
        if begin == end:
            return []
        data = self.data
        at = self.tables["glyf"][0] + begin
        count = struct.unpack_from(">h", data, at)[0]
        at += 10
        contours = []
        if count >= 0:
            ends = struct.unpack_from(">%dH" % count, data, at)
            at += 2 * count
            at += 2 + struct.unpack_from(">H", data, at)[0]
            points = ends[-1] + 1 if count else 0
            flags = []
            while len(flags) < points:
                flag = data[at]
                at += 1
                flags.append(flag)
                if flag & 8:
                    flags.extend([flag] * data[at])
                    at += 1
            flags = flags[:points]
            coords = []
            for short_bit, same_bit in ((2, 16), (4, 32)):
                value, values = 0, []
                for flag in flags:
                    if flag & short_bit:
                        delta = data[at]
                        at += 1
                        value += delta if flag & same_bit else -delta
                    elif not flag & same_bit:
                        value += struct.unpack_from(">h", data, at)[0]
                        at += 2
                    values.append(value)
                coords.append(values)
            first = 0
            for last in ends:
                contours.append([(coords[0][i], coords[1][i], flags[i] & 1)
                                 for i in range(first, last + 1)])
                first = last + 1
        else:
            more = True
            while more:
                flags, component = struct.unpack_from(">HH", data, at)
                at += 4
                if flags & 1:
                    if flags & 2:
                        dx, dy = struct.unpack_from(">hh", data, at)
                    else:
                        dx = dy = 0  # anchored by points: rare, unsupported
                    at += 4
                else:
                    if flags & 2:
                        dx, dy = struct.unpack_from(">bb", data, at)
                    else:
                        dx = dy = 0
                    at += 2
                a, b, c, d = 1.0, 0.0, 0.0, 1.0
                if flags & 8:
                    a = d = struct.unpack_from(">h", data, at)[0] / 16384
                    at += 2
                elif flags & 0x40:
                    a, d = (v / 16384
                            for v in struct.unpack_from(">hh", data, at))
                    at += 4
                elif flags & 0x80:
                    a, b, c, d = (v / 16384
                                  for v in struct.unpack_from(">hhhh", data,
                                                              at))
                    at += 8
                for contour in self.Contours(component, depth + 1):
                    contours.append([(a * x + c * y + dx, b * x + d * y + dy,
                                      on) for x, y, on in contour])
                more = flags & 0x20
        self._glyph_cache[index] = contours
        return contours


def FlattenContour(points, transform):
    """Turns one quadratic contour into a closed polygon in pixels."""
    if not points:
        return []
    pts = [transform(x, y) + (on,) for x, y, on in points]
    # Start at an on-curve point; between two off-curve points lies an
    # implied on-curve one at their midpoint.
    start = next((i for i, p in enumerate(pts) if p[2]), None)
    if start is None:
        a, b = pts[0], pts[1 % len(pts)]
        pts.insert(0, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 1))
        start = 0
    pts = pts[start:] + pts[:start]
    polygon = [pts[0][:2]]
    control = None
    for x, y, on in pts[1:] + [pts[0]]:
        if on:
            if control is None:
                polygon.append((x, y))
            else:
                _Quadratic(polygon, control, (x, y))
                control = None
        else:
            if control is not None:
                mid = ((control[0] + x) / 2, (control[1] + y) / 2)
                _Quadratic(polygon, control, mid)
            control = (x, y)
    return polygon


def _Quadratic(polygon, control, end):
    x0, y0 = polygon[-1]
    cx, cy = control
    x1, y1 = end
    length = math.hypot(cx - x0, cy - y0) + math.hypot(x1 - cx, y1 - cy)
    steps = max(2, min(16, int(length)))
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        polygon.append((u * u * x0 + 2 * u * t * cx + t * t * x1,
                        u * u * y0 + 2 * u * t * cy + t * t * y1))


def Rasterise(polygons, width, height, samples=5):
    """Coverage (0..1) of each pixel by the polygons, non-zero winding.

    Each pixel row is cut by `samples` scanlines; along a scanline the
    covered length of each pixel is exact.
    """
    coverage = [[0.0] * width for _ in range(height)]
    edges = []
    for polygon in polygons:
        for (xa, ya), (xb, yb) in zip(polygon, polygon[1:] + polygon[:1]):
            if ya != yb:
                edges.append((xa, ya, xb, yb))
    for py in range(height):
        row = coverage[py]
        for k in range(samples):
            y = py + (k + 0.5) / samples
            crossings = []
            for xa, ya, xb, yb in edges:
                if (ya <= y < yb) or (yb <= y < ya):
                    x = xa + (y - ya) * (xb - xa) / (yb - ya)
                    crossings.append((x, 1 if yb > ya else -1))
            crossings.sort()
            winding = 0
            for (x0, step), (x1, _) in zip(crossings, crossings[1:]):
                winding += step
                if winding == 0 or x1 <= x0:
                    continue
                x0, x1 = max(x0, 0.0), min(x1, float(width))
                for px in range(int(x0), min(width, int(math.ceil(x1)))):
                    overlap = min(x1, px + 1) - max(x0, px)
                    if overlap > 0:
                        row[px] += overlap / samples
    return coverage


class GlyphPainter:
    """Draws characters into cells, caching each glyph's coverage."""

    def __init__(self, fonts, cell_w, cell_h, font_size, baseline):
        self.fonts = fonts  # by (bold, italic); a missing style falls back
        self.cell_w, self.cell_h = cell_w, cell_h
        self.font_size, self.baseline = font_size, baseline
        self.cache = {}

    def _FontFor(self, text, bold, italic):
        chosen = None
        for key in ((bold, italic), (bold, False), (False, italic),
                    (False, False)):
            font = self.fonts.get(key)
            if font is None:
                continue
            if chosen is None:
                chosen = (font, key)
            if all(font.GlyphIndex(ord(ch)) for ch in text):
                return font, key
        return chosen

    def Coverage(self, text, bold, italic, wide):
        """Coverage over a box one cell wider than the character on each
        side, so that strokes overhanging the cell are kept."""
        key = (text, bold, italic, wide)
        if key in self.cache:
            return self.cache[key]
        font, (has_bold, has_italic) = self._FontFor(text, bold, italic)
        scale = self.font_size / font.units_per_em
        width = self.cell_w * (2 if wide else 1)
        shear = 0.2 if italic and not has_italic else 0.0
        polygons = []
        # A wide character is centred in its two cells; any other glyph
        # starts at its cell's left edge, as a monospace font is drawn.
        x_origin = self.cell_w + (width - font.advance * scale) / 2 * wide
        for ch in text:
            glyph = font.GlyphIndex(ord(ch))

            def Transform(x, y):
                return (x_origin + (x + shear * y) * scale,
                        self.baseline - y * scale)

            for contour in font.Contours(glyph):
                polygon = FlattenContour(contour, Transform)
                if len(polygon) > 2:
                    polygons.append(polygon)
        # A bold request without a bold face is drawn twice, one pixel apart;
        # non-zero winding makes the two copies one shape.
        if bold and not has_bold:
            polygons += [[(x + 1, y) for x, y in p] for p in polygons]
        coverage = Rasterise(polygons, 2 * self.cell_w + width, self.cell_h)
        coverage = [[min(1.0, v) for v in row] for row in coverage]
        self.cache[key] = coverage
        return coverage


def WritePng(path, pixels, width, height):
    """Writes 8-bit RGB pixels (a bytearray, rows top to bottom) as PNG."""
    raw = bytearray()
    stride = 3 * width
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]

    def Chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(Chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                           0, 0)))
        f.write(Chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(Chunk(b"IEND", b""))


# ---------------------------------------------------------------- drawing


class Layout:
    """Cell size, font size and baseline shared by the SVG and the PNG."""

    def __init__(self, cell_w, cell_h, font):
        self.cell_w, self.cell_h = cell_w, cell_h
        if font is not None:
            advance = font.advance / font.units_per_em
            ascent = font.ascender / font.units_per_em
            descent = -font.descender / font.units_per_em
        else:
            advance, ascent, descent = 0.602, 0.928, 0.236
        # The font size makes one advance exactly one cell wide; the line is
        # centred in the cell's height.
        self.font_size = cell_w / advance
        line = (ascent + descent) * self.font_size
        self.baseline = round((cell_h - line) / 2 + ascent * self.font_size)
        self.line_thickness = max(1, round(cell_h / 20))


def BackgroundRuns(grid, default_fg, default_bg):
    """Per row, the runs of cells with the same background: (x, n, rgb)."""
    runs = []
    for y, row in enumerate(grid):
        x = 0
        while x < len(row):
            bg = CellColours(row[x].style, default_fg, default_bg)[0]
            n = 1
            while (x + n < len(row) and CellColours(
                    row[x + n].style, default_fg, default_bg)[0] == bg):
                n += 1
            runs.append((y, x, n, bg))
            x += n
    return runs


def Decorations(grid, default_fg, default_bg, layout, cursor):
    """Underlines, strike-outs and the cursor as rectangles in pixels."""
    rects = []
    t = layout.line_thickness
    for y, row in enumerate(grid):
        for x, cell in enumerate(row):
            style = cell.style
            fg = CellColours(style, default_fg, default_bg)[1]
            left, top = x * layout.cell_w, y * layout.cell_h
            if style.hidden:
                continue
            if style.underline:
                rects.append((left, top + layout.baseline + t, layout.cell_w,
                              t, fg))
            if style.strike:
                rects.append((left, top + layout.cell_h * 11 // 20,
                              layout.cell_w, t, fg))
    # Neighbouring cells' lines join into one rectangle.
    joined = []
    for rect in rects:
        if joined:
            left, top, w, h, rgb = joined[-1]
            if (top, h, rgb) == rect[1:2] + rect[3:] and left + w == rect[0]:
                joined[-1] = (left, top, w + rect[2], h, rgb)
                continue
        joined.append(rect)
    rects = joined
    if cursor is not None:
        x, y, shape = cursor
        if 0 <= y < len(grid) and 0 <= x < len(grid[y]):
            cell = grid[y][x]
            fg = CellColours(cell.style, default_fg, default_bg)[1]
            left, top = x * layout.cell_w, y * layout.cell_h
            width = layout.cell_w * (2 if cell.wide else 1)
            if shape == "underline":
                h = max(2, layout.cell_h // 8)
                rects.append((left, top + layout.cell_h - h, width, h, fg))
            elif shape == "bar":
                rects.append((left, top, max(2, layout.cell_w // 5),
                              layout.cell_h, fg))
    return rects


_XML_INVALID = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]")


def XmlEscape(text):
    text = _XML_INVALID.sub("\ufffd", text)
    return (text.replace("&", "&amp;").replace("<", "&lt;")
            .replace(">", "&gt;").replace('"', "&quot;"))


def TextRuns(row, default_fg, default_bg):
    """Groups a row's visible characters into text elements.

    Each element is (fg, bold, italic, cell indexes): a run of cells in one
    style whose characters are placed one per cell.  A cell with combining
    marks, a wide or an astral character stands alone, since viewers count
    the positions of such text differently.
    """
    elements = []
    current = None
    for x, cell in enumerate(row):
        if cell.filler or cell.style.hidden or not cell.text.strip():
            current = None
            continue
        fg = CellColours(cell.style, default_fg, default_bg)[1]
        key = (fg, cell.style.bold, cell.style.italic)
        plain = (len(cell.text) == 1 and ord(cell.text) < 0x10000 and
                 not cell.wide)
        if plain and current is not None and current[:3] == key:
            current[3].append(x)
            continue
        element = key + ([x],)
        elements.append(element)
        current = element if plain else None
    return elements


def RenderSvg(grid, layout, default_fg, default_bg, cursor, title):
    rows, cols = len(grid), len(grid[0]) if grid else 0
    width, height = cols * layout.cell_w, rows * layout.cell_h
    runs = BackgroundRuns(grid, default_fg, default_bg)
    # The commonest background fills the whole picture; the others are
    # drawn over it.
    counts = {}
    for _, _, n, bg in runs:
        counts[bg] = counts.get(bg, 0) + n
    page = max(counts, key=counts.get) if counts else default_bg
    out = []
    out.append('<?xml version="1.0" encoding="UTF-8"?>\n')
    out.append('<svg xmlns="http://www.w3.org/2000/svg" width="%d" '
               'height="%d" viewBox="0 0 %d %d" role="img" '
               'aria-label="%s">\n' % (width, height, width, height,
                                       XmlEscape(title)))
    out.append("<title>%s</title>\n" % XmlEscape(title))
    out.append('<rect width="%d" height="%d" fill="%s"/>\n' %
               (width, height, Hex(page)))
    rects = [(x * layout.cell_w, y * layout.cell_h, n * layout.cell_w,
              layout.cell_h, bg) for y, x, n, bg in runs if bg != page]
    rects += Decorations(grid, default_fg, default_bg, layout, cursor)
    if rects:
        out.append('<g shape-rendering="crispEdges">\n')
        for rect in rects:
            out.append('<rect x="%d" y="%d" width="%d" height="%d" '
                       'fill="%s"/>\n' % (rect[:4] + (Hex(rect[4]),)))
        out.append("</g>\n")
    out.append('<g font-family="\'DejaVu Sans Mono\', \'Menlo\', '
               '\'Consolas\', monospace" font-size="%.2f">\n' %
               layout.font_size)
    for y, row in enumerate(grid):
        baseline = y * layout.cell_h + layout.baseline
        for element in TextRuns(row, default_fg, default_bg):
            fg, bold, italic, cells = element
            if len(cells) == 1 and row[cells[0]].wide:
                # Centred in its two cells, whatever the viewer's font.
                xs = "%d" % ((cells[0] + 1) * layout.cell_w)
                attrs = ' text-anchor="middle"'
            else:
                xs = " ".join("%d" % (x * layout.cell_w) for x in cells)
                attrs = ""
            attrs += ' fill="%s"' % Hex(fg)
            if bold:
                attrs += ' font-weight="bold"'
            if italic:
                attrs += ' font-style="italic"'
            text = "".join(row[x].text for x in cells)
            out.append('<text x="%s" y="%d"%s>%s</text>\n' %
                       (xs, baseline, attrs, XmlEscape(text)))
    out.append("</g>\n</svg>\n")
    return "".join(out)


def RenderPng(path, grid, layout, default_fg, default_bg, cursor, fonts):
    rows, cols = len(grid), len(grid[0]) if grid else 0
    width, height = cols * layout.cell_w, rows * layout.cell_h
    cw, ch = layout.cell_w, layout.cell_h
    pixels = bytearray(width * height * 3)

    def Fill(left, top, w, h, rgb):
        colour = bytes(rgb)
        for yy in range(max(0, top), min(height, top + h)):
            start = (yy * width + max(0, left)) * 3
            end = (yy * width + min(width, left + w)) * 3
            pixels[start:end] = colour * ((end - start) // 3)

    for y, x, n, bg in BackgroundRuns(grid, default_fg, default_bg):
        Fill(x * cw, y * ch, n * cw, ch, bg)
    painter = GlyphPainter(fonts, cw, ch, layout.font_size, layout.baseline)
    for y, row in enumerate(grid):
        for x, cell in enumerate(row):
            if cell.filler or cell.style.hidden or not cell.text.strip():
                continue
            bg, fg = CellColours(cell.style, default_fg, default_bg)
            coverage = painter.Coverage(cell.text, cell.style.bold,
                                        cell.style.italic, cell.wide)
            # The coverage box starts one cell to the left of this one.
            for gy in range(ch):
                py = y * ch + gy
                cov_row = coverage[gy]
                for gx, value in enumerate(cov_row):
                    if value <= 0.0:
                        continue
                    px = (x - 1) * cw + gx
                    if not 0 <= px < width:
                        continue
                    at = (py * width + px) * 3
                    for i in range(3):
                        under = pixels[at + i]
                        pixels[at + i] = round(under + (fg[i] - under) * value)
    for left, top, w, h, rgb in Decorations(grid, default_fg, default_bg,
                                            layout, cursor):
        Fill(left, top, w, h, rgb)
    WritePng(path, pixels, width, height)


def LoadFonts(regular_path):
    """The regular face and, beside it, the bold and oblique ones if any."""
    fonts = {(False, False): Font(regular_path)}
    stem = regular_path[:-4] if regular_path.endswith(".ttf") else None
    if stem:
        for key, suffix in (((True, False), "-Bold"),
                            ((False, True), "-Oblique"),
                            ((True, True), "-BoldOblique")):
            try:
                fonts[key] = Font(stem + suffix + ".ttf")
            except (OSError, ValueError, struct.error):
                pass
    return fonts


def ParseCursor(text):
    match = re.fullmatch(r"(\d+),(\d+)(?:,(underline|block|bar|none))?", text)
    if not match:
        raise argparse.ArgumentTypeError(
            "the cursor is X,Y or X,Y,SHAPE (0-based; SHAPE is underline, "
            "block, bar or none): %r" % text)
    return int(match.group(1)), int(match.group(2)), match.group(3) or "underline"


def main(argv):
    parser = argparse.ArgumentParser(
        description="Draws a `tmux capture-pane -p -e` capture as SVG/PNG.")
    parser.add_argument("capture", help='the capture file, or "-" for stdin')
    parser.add_argument("--svg", help="write the SVG picture here")
    parser.add_argument("--png", help="write a PNG picture here")
    parser.add_argument("--cols", type=int, default=80)
    parser.add_argument("--rows", type=int, default=25)
    parser.add_argument("--cell", default="10x20",
                        help="cell size in pixels, WxH (default 10x20)")
    parser.add_argument("--default-fg", type=ParseColourArg, default="7",
                        help="the terminal's own foreground (default 7)")
    parser.add_argument("--default-bg", type=ParseColourArg, default="0",
                        help="the terminal's own background (default 0)")
    parser.add_argument("--blank-bg", type=ParseColourArg, default=None,
                        help="background of the cells the capture leaves out "
                        "at the end of each line (default: the terminal's "
                        "own); tmux leaves out erased cells whatever their "
                        "colour")
    parser.add_argument("--cursor", type=ParseCursor, default=None,
                        help="draw the cursor at X,Y[,SHAPE] (0-based)")
    parser.add_argument("--font", default=DEFAULT_FONT,
                        help="monospace TrueType font for the PNG and the "
                        "metrics (default %s)" % DEFAULT_FONT)
    parser.add_argument("--title", default="Terminal screen",
                        help="the picture's title, for screen readers")
    args = parser.parse_args(argv)
    if not args.svg and not args.png:
        parser.error("give --svg, --png or both")
    match = re.fullmatch(r"(\d+)x(\d+)", args.cell)
    if not match or int(match.group(1)) < 4 or int(match.group(2)) < 8:
        parser.error("--cell is WxH in pixels, at least 4x8")
    if not (1 <= args.cols <= 1000 and 1 <= args.rows <= 1000):
        parser.error("--cols and --rows are 1 to 1000")
    cell_w, cell_h = int(match.group(1)), int(match.group(2))

    if args.capture == "-":
        raw = sys.stdin.buffer.read()
    else:
        with open(args.capture, "rb") as f:
            raw = f.read()
    text = raw.decode("utf-8", errors="replace")

    fonts = None
    try:
        fonts = LoadFonts(args.font)
    except (OSError, ValueError, struct.error) as error:
        if args.png:
            sys.exit("render_screen.py: cannot read the font %s: %s" %
                     (args.font, error))
    layout = Layout(cell_w, cell_h, fonts[(False, False)] if fonts else None)
    blank_bg = args.blank_bg if args.blank_bg is not None else DEFAULT
    grid = ParseCapture(text, args.cols, args.rows, blank_bg)
    cursor = args.cursor
    if cursor is not None and cursor[2] == "none":
        cursor = None
    if cursor is not None and cursor[2] == "block":
        # A block cursor shows the cell in reverse video.
        x, y, _ = cursor
        if 0 <= y < len(grid) and 0 <= x < len(grid[y]):
            cell = grid[y][x]
            style = cell.style.Copy()
            style.reverse = not style.reverse
            cell.style = style
        cursor = None

    if args.svg:
        svg = RenderSvg(grid, layout, args.default_fg, args.default_bg,
                        cursor, args.title)
        with open(args.svg, "w", encoding="utf-8", newline="\n") as f:
            f.write(svg)
    if args.png:
        RenderPng(args.png, grid, layout, args.default_fg, args.default_bg,
                  cursor, fonts)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
