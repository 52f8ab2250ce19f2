#!/usr/bin/env python3
"""Draws VantraStudio's icons and writes them as .ico files (32-bit BMP entries with AND mask).

    python3 src/resources/tools/make_icons.py [--sheet docs/screenshots/icons.png]

The .ico files are written next to VantraStudio.rc and committed, so the build never runs this.
With --sheet it also writes a contact sheet: every image read back from the written files, at
actual size and enlarged, over the light and dark backgrounds the program shows them on.

Plain python3 only (struct, zlib): shapes are signed-distance functions sampled on a sub-pixel
grid, so edges come out anti-aliased without an imaging library.
"""

import math
import os
import struct
import sys
import zlib

SUBSAMPLES = 8  # per axis; 64 samples per pixel is plenty for images this small


# ---------------------------------------------------------------------------------------------
# Geometry: signed distances (negative inside), in pixel units with y growing downward.

def sd_round_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return f


def sd_polygon(points):
    n = len(points)

    def f(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-12):
                inside = not inside
        return -best if inside else best
    return f


def sd_segment(ax, ay, bx, by, radius):
    ex, ey = bx - ax, by - ay
    length2 = ex * ex + ey * ey

    def f(x, y):
        t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / length2))
        return math.hypot(x - ax - ex * t, y - ay - ey * t) - radius
    return f


def sd_rect(x0, y0, x1, y1):
    return sd_round_rect(x0, y0, x1, y1, 0.0)


def inset(sd, amount):
    return lambda x, y: sd(x, y) + amount


# ---------------------------------------------------------------------------------------------
# Paint: a colour function returns (r, g, b, a) in 0..1 for a point.

def hex_colour(value, alpha=1.0):
    return ((value >> 16) & 255) / 255, ((value >> 8) & 255) / 255, (value & 255) / 255, alpha


def solid(value, alpha=1.0):
    c = hex_colour(value, alpha)
    return lambda x, y: c


def gradient(x0, y0, c0, x1, y1, c1):
    a, b = hex_colour(c0), hex_colour(c1)
    dx, dy = x1 - x0, y1 - y0
    d2 = dx * dx + dy * dy

    def f(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / d2))
        return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))
    return f


class Canvas:
    """Premultiplied RGBA floats, composited with 'over'. samples=1 gives hard edges: one sample
    at each pixel's centre, every pixel either covered or not."""

    def __init__(self, width, height, samples=SUBSAMPLES):
        self.width, self.height = width, height
        self.samples = samples
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, sd, paint):
        step = 1.0 / self.samples
        offsets = [(i + 0.5) * step for i in range(self.samples)]
        for py in range(self.height):
            for px in range(self.width):
                # Skip pixels far from the shape cheaply.
                if sd(px + 0.5, py + 0.5) > 0.75:
                    continue
                acc = [0.0, 0.0, 0.0, 0.0]
                for oy in offsets:
                    for ox in offsets:
                        x, y = px + ox, py + oy
                        if sd(x, y) <= 0.0:
                            r, g, b, a = paint(x, y)
                            acc[0] += r * a
                            acc[1] += g * a
                            acc[2] += b * a
                            acc[3] += a
                n = self.samples * self.samples
                src = [v / n for v in acc]
                dst = self.px[py * self.width + px]
                k = 1.0 - src[3]
                for i in range(4):
                    dst[i] = src[i] + dst[i] * k

    def stroke(self, sd, width, paint):
        """A stroke centred on the outline."""
        self.fill(lambda x, y: abs(sd(x, y)) - width / 2, paint)

    def inner_stroke(self, sd, width, paint):
        self.fill(lambda x, y: max(sd(x, y), -sd(x, y) - width), paint)

    def set_pixels(self, rows, palette):
        """Exact pixels for glyphs too small to leave to anti-aliasing."""
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch in palette:
                    r, g, b, a = palette[ch]
                    self.px[y * self.width + x] = [r * a, g * a, b * a, a]

    def bgra(self):
        """Straight (not premultiplied) 8-bit BGRA rows, top row first."""
        out = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                r, g, b, a = self.px[y * self.width + x]
                if a <= 1e-6:
                    row.append((0, 0, 0, 0))
                    continue
                to8 = lambda v: max(0, min(255, int(round(v / a * 255))))
                row.append((to8(b), to8(g), to8(r), max(0, min(255, int(round(a * 255))))))
            out.append(row)
        return out


# ---------------------------------------------------------------------------------------------
# The pictures. Edges that should be crisp lie on whole pixels; 1-pixel strokes run inside them.

BLUE_TOP = 0x2E9BD8
BLUE_BOTTOM = 0x3245C8
BLUE_EDGE = 0x1C2B86
V_LEFT = 0xFFFFFF
V_RIGHT = 0xBFE6FF


def draw_v(canvas, s, x0, y0, colour_left, colour_right):
    """The product's V: two strokes meeting at a flat foot, the right one a shade apart.
    (x0, y0) is the top-left of an s-by-s box."""
    top, foot = y0 + s * 0.12, y0 + s * 0.88
    w = s * 0.30                   # horizontal width of one stroke
    lx, rx = x0 + s * 0.06, x0 + s * 0.94  # outer top corners
    mid = x0 + s * 0.5
    half_foot = s * 0.09
    left = [(lx, top), (lx + w, top), (mid, foot - s * 0.25), (mid, foot), (mid - half_foot, foot)]
    right = [(rx - w, top), (rx, top), (mid + half_foot, foot), (mid, foot), (mid, foot - s * 0.25)]
    canvas.fill(sd_polygon(left), solid(colour_left))
    canvas.fill(sd_polygon(right), solid(colour_right))


# At 16 pixels a sampled V smears into its background; these are drawn pixel by pixel instead.
# 'l' is the left stroke's colour, 'r' the right one's.
V16 = ["   lll    rrr   ",
       "   lll    rrr   ",
       "    lll  rrr    ",
       "    lll  rrr    ",
       "     lllrrr     ",
       "     lllrrr     ",
       "      llrr      ",
       "      llrr      ",
       "       lr       "]

V_SMALL = ["ll    rr",
           " ll  rr ",
           "  llrr  ",
           "   lr   "]


def put_v(canvas, rows, x0, y0, left, right):
    shifted = [" " * x0 + row for row in rows]
    canvas.set_pixels([""] * y0 + shifted, {"l": hex_colour(left), "r": hex_colour(right)})


def app_icon(size):
    """101: the V mark on a rounded square."""
    c = Canvas(size, size)
    m = 0 if size <= 24 else round(size / 32)
    r = max(3.0, size * 0.22)
    body = sd_round_rect(m, m, size - m, size - m, r)
    c.fill(body, gradient(0, 0, BLUE_TOP, size, size, BLUE_BOTTOM))
    # A dark rim keeps the square's edge on white; a light inner rim lifts it on dark grey.
    rim = max(1, round(size / 32))
    c.inner_stroke(body, rim, solid(BLUE_EDGE, 0.6))
    if size > 16:
        c.inner_stroke(inset(body, rim), rim, solid(0xFFFFFF, 0.16))
        box = size * 0.60
        draw_v(c, box, (size - box) / 2, size * 0.22, V_LEFT, V_RIGHT)
    else:
        put_v(c, V16, 0, 4, V_LEFT, V_RIGHT)
    return c


FOLDER_BACK = 0xD9971C
FOLDER_FRONT_TOP = 0xFBD46A
FOLDER_FRONT_BOTTOM = 0xF0B53A
FOLDER_EDGE = 0x8F6210
MARK_BLUE = 0x2C64C8
MARK_BLUE_LIGHT = 0x4F8EE8


def folder_back(c):
    back = sd_polygon([(0, 2), (6, 2), (8, 4), (16, 4), (16, 15), (0, 15)])
    c.fill(back, solid(FOLDER_BACK))
    c.inner_stroke(back, 1.0, solid(FOLDER_EDGE))


def project_icon():
    """103: the project root, a closed folder carrying the V."""
    c = Canvas(16, 16)
    folder_back(c)
    front = sd_rect(0, 6, 16, 15)
    c.fill(front, gradient(0, 6, FOLDER_FRONT_TOP, 0, 15, FOLDER_FRONT_BOTTOM))
    c.inner_stroke(front, 1.0, solid(FOLDER_EDGE))
    put_v(c, V_SMALL, 4, 8, MARK_BLUE, MARK_BLUE_LIGHT)
    return c


def project_open_icon():
    """104: the selected project root, the same folder opened, a sheet showing."""
    c = Canvas(16, 16)
    folder_back(c)
    sheet = sd_rect(2, 5, 14, 12)
    c.fill(sheet, solid(0xFFFFFF))
    c.inner_stroke(sheet, 1.0, solid(0x8A96A8))
    front = sd_polygon([(3, 8), (16, 8), (14, 15), (0, 15)])
    c.fill(front, gradient(0, 8, FOLDER_FRONT_TOP, 0, 15, FOLDER_FRONT_BOTTOM))
    c.inner_stroke(front, 1.0, solid(FOLDER_EDGE))
    put_v(c, V_SMALL, 4, 10, MARK_BLUE, MARK_BLUE_LIGHT)
    return c


PAGE_EDGE = 0x5F6E84
PAGE_SHADE = 0xB4BECC


def file_icon():
    """105: a file item, a script page with a folded corner and coloured lines of code.

    It is 20 x 18, but the tree shows it at the small-icon size, and the system shrinks icons by
    dropping whole rows and columns (one in five across, one in nine down) and merging each
    dropped one into its neighbour. So every edge is two pixels deep, a dark line backed by a mid
    one, the lines of code are two rows high, and no pixel is partly transparent (a merge would
    mix its colour with its neighbour's into a stray tint): which row or column goes, something
    of each feature stays and nothing new appears."""
    c = Canvas(20, 18, samples=1)
    x0, y0, x1, y1, fold = 3, 0, 17, 18, 5
    outline = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    page = sd_polygon(outline)
    c.fill(page, gradient(0, y0, 0xFFFFFF, 0, y1, 0xE8EDF5))
    c.inner_stroke(page, 1.0, solid(PAGE_EDGE))
    c.inner_stroke(inset(page, 1.0), 1.0, solid(PAGE_SHADE))
    # The folded ear: its fill tells it apart even where a shrink drops one of its edges.
    ear_x, ear_y = x1 - fold, y0 + fold
    c.fill(sd_polygon([(ear_x, y0), (ear_x, ear_y), (x1, ear_y)]), solid(0xC2CDDC))
    c.fill(sd_rect(ear_x - 1, y0, ear_x, ear_y + 1), solid(PAGE_EDGE))
    c.fill(sd_rect(ear_x - 1, ear_y, x1, ear_y + 1), solid(PAGE_EDGE))
    c.stroke(sd_segment(ear_x, y0 + 0.5, x1 - 0.5, ear_y, 0.0), 1.0, solid(PAGE_EDGE))
    for (lx0, lx1, ly, colour) in ((6, 10, 7, MARK_BLUE), (8, 14, 10, 0x9B3FD1),
                                   (8, 13, 13, 0x1E9E6A)):
        c.fill(sd_rect(lx0, ly, lx1, ly + 2), solid(colour))
    return c


# The tab strip's buttons are drawn over a pale blue-grey strip in the light theme and a dark grey
# one in the dark theme, so the glyphs take a mid grey that keeps its contrast on both.
GLYPH = 0x858D99


# The tab strip's buttons at 96, 120, 144, 168 and 192 DPI: the program loads the image of the
# size its DPI gives (8 x 8 and 9 x 8 scaled, truncated), so they stay as easy to hit as at 96 DPI.
TAB_BUTTON_SCALES = (1.0, 1.25, 1.5, 1.75, 2.0)


def close_icon(scale=1.0):
    """106: a cross, 8 x 8 at 96 DPI."""
    n = int(8 * scale)
    c = Canvas(n, n)
    c.fill(sd_segment(0.5, 0.5, n - 0.5, n - 0.5, 0.8 * scale), solid(GLYPH))
    c.fill(sd_segment(n - 0.5, 0.5, 0.5, n - 0.5, 0.8 * scale), solid(GLYPH))
    return c


def list_rows(width, height):
    """A bar over a down-pointing triangle, pixel-exact: the triangle loses a pixel on each side
    per row down to its point, and the bar keeps two thirds of the rows above it."""
    triangle = (width + 1) // 2
    above = height - triangle
    bar = int(above * 2 / 3 + 0.5)
    rows = ["#" * width] * bar + [" " * width] * (above - bar)
    for k in range(triangle):
        rows.append(" " * k + "#" * (width - 2 * k) + " " * k)
    return rows


def list_icon(scale=1.0):
    """107: a bar over a down-pointing triangle, 9 x 8 at 96 DPI, pixel-exact."""
    width, height = int(9 * scale), int(8 * scale)
    c = Canvas(width, height)
    c.set_pixels(list_rows(width, height), {"#": hex_colour(GLYPH)})
    return c


ICONS = [
    ("app101.ico", lambda: [app_icon(s) for s in (16, 24, 32, 48, 64)]),
    ("project103.ico", lambda: [project_icon()]),
    ("projectopen104.ico", lambda: [project_open_icon()]),
    ("file105.ico", lambda: [file_icon()]),
    ("close106.ico", lambda: [close_icon(s) for s in TAB_BUTTON_SCALES]),
    ("list107.ico", lambda: [list_icon(s) for s in TAB_BUTTON_SCALES]),
]


# ---------------------------------------------------------------------------------------------
# .ico writing and reading.

def ico_image(bgra_rows):
    """One directory entry's data: BITMAPINFOHEADER, bottom-up BGRA, bottom-up AND mask."""
    height, width = len(bgra_rows), len(bgra_rows[0])
    xor = b"".join(bytes(v for px in row for v in px) for row in reversed(bgra_rows))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(bgra_rows):
        line = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:  # transparent where alpha is zero, for readers that ignore alpha
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + bytes(mask)


def write_ico(path, canvases):
    images = [ico_image(c.bgra()) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32,
                           len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def read_ico(path):
    """Returns [(width, height, straight BGRA rows top first)] from a 32-bit .ico."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    assert kind == 1, path
    result = []
    for i in range(count):
        w, h, _, _, _, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        w, h = w or 256, h or 256
        hdr = struct.unpack_from("<IiiHH", data, offset)
        assert hdr[0] == 40 and hdr[1] == w and hdr[2] == 2 * h and hdr[4] == 32 == bpp, path
        base = offset + 40
        rows = []
        for y in range(h):
            src = base + (h - 1 - y) * w * 4
            rows.append([tuple(data[src + 4 * x: src + 4 * x + 4]) for x in range(w)])
        result.append((w, h, rows))
    return result


# ---------------------------------------------------------------------------------------------
# Contact sheet.

class Sheet:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        r, g, b = (colour >> 16) & 255, (colour >> 8) & 255, colour & 255
        self.px = bytearray(bytes((r, g, b)) * (width * height))

    def rect(self, x, y, w, h, colour):
        r, g, b = (colour >> 16) & 255, (colour >> 8) & 255, colour & 255
        for yy in range(max(0, y), min(self.height, y + h)):
            for xx in range(max(0, x), min(self.width, x + w)):
                i = 3 * (yy * self.width + xx)
                self.px[i:i + 3] = bytes((r, g, b))

    def blend(self, x, y, bgra, scale):
        b, g, r, a = bgra
        for yy in range(y, y + scale):
            for xx in range(x, x + scale):
                i = 3 * (yy * self.width + xx)
                for k, v in enumerate((r, g, b)):
                    self.px[i + k] = (v * a + self.px[i + k] * (255 - a) + 127) // 255

    def image(self, x, y, rows, scale):
        for j, row in enumerate(rows):
            for i, px in enumerate(row):
                self.blend(x + i * scale, y + j * scale, px, scale)

    def text(self, x, y, s, colour, scale=2):
        for ch in s:
            glyph = FONT.get(ch)
            if glyph:
                for j, line in enumerate(glyph):
                    for i, bit in enumerate(line):
                        if bit == "#":
                            self.rect(x + i * scale, y + j * scale, scale, scale, colour)
            x += 4 * scale

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[3 * y * self.width: 3 * (y + 1) * self.width])
                       for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


FONT = {
    "0": ["###", "# #", "# #", "# #", "###"], "1": [" # ", "## ", " # ", " # ", "###"],
    "2": ["###", "  #", "###", "#  ", "###"], "3": ["###", "  #", " ##", "  #", "###"],
    "4": ["# #", "# #", "###", "  #", "  #"], "5": ["###", "#  ", "###", "  #", "###"],
    "6": ["###", "#  ", "###", "# #", "###"], "7": ["###", "  #", "  #", "  #", "  #"],
    "8": ["###", "# #", "###", "# #", "###"], "9": ["###", "# #", "###", "  #", "###"],
    "x": ["   ", "# #", " # ", "# #", "   "], "-": ["   ", "   ", "###", "   ", "   "],
}

# Backgrounds the icons meet: window white, the light tab strip and its hot button, the dark
# tree, the dark tab strip and its hot button.
BACKGROUNDS = [0xFFFFFF, 0xECEFFA, 0xCEEDFA, 0x282828, 0x3C3C3C, 0x646464]


def nearest(rows, w, h, tw, th, phase):
    """Shrinks by dropping rows and columns, as the system's icon scaling does; phase 0 or 0.5
    picks which ones go."""
    return [[rows[min(h - 1, int((ty + phase) * h / th))][min(w - 1, int((tx + phase) * w / tw))]
             for tx in range(tw)] for ty in range(th)]


def write_sheet(path, folder):
    entries = []  # (label, w, h, rows)
    for name, _ in ICONS:
        ident = "".join(ch for ch in name if ch.isdigit())
        for w, h, rows in read_ico(os.path.join(folder, name)):
            entries.append((ident, w, h, rows))
            if (w, h) != (16, 16) and ident == "105":
                for phase in (0, 0.5):
                    entries.append((ident + "-16", 16, 16, nearest(rows, w, h, 16, 16, phase)))
    scale, pad, label_w = 6, 8, 70
    cell = 64 * scale // 2 + 2 * pad  # big images are shown at half the zoom
    row_h = [max(h * (scale if h <= 32 else scale // 2), 20) + 2 * pad for _, _, h, _ in entries]
    width = label_w + len(BACKGROUNDS) * (cell + 80)
    sheet = Sheet(width, sum(row_h), 0xB0B0B0)
    y = 0
    for (ident, w, h, rows), rh in zip(entries, row_h):
        sheet.text(6, y + pad, ident, 0x000000)
        sheet.text(6, y + pad + 14, "%dx%d" % (w, h), 0x303030)
        x = label_w
        zoom = scale if h <= 32 else scale // 2
        for bg in BACKGROUNDS:
            sheet.rect(x, y + 1, cell + 78, rh - 2, bg)
            sheet.image(x + pad, y + pad, rows, 1)
            sheet.image(x + 2 * pad + w, y + pad, rows, zoom)
            x += cell + 80
        y += rh
    sheet.png(path)


def main(argv):
    folder = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    for name, make in ICONS:
        write_ico(os.path.join(folder, name), make())
    if len(argv) == 3 and argv[1] == "--sheet":
        write_sheet(argv[2], folder)
    elif len(argv) != 1:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
