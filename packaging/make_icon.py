#!/usr/bin/env python3
"""Draws the game's menu icon: a capsule (the player) leaning into a curve of
speed lines on the sky colour of the game. Writes velorun.svg and a 64x64
velorun.png beside this script from one list of shapes, with nothing but the
standard library, so the icon can be changed and rebuilt like the level.

    python3 packaging/make_icon.py          # rewrite both files
    python3 packaging/make_icon.py --check  # compare a fresh drawing with them
"""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 64  # pixels; the SVG uses the same units
SUPERSAMPLE = 4  # samples per pixel each way for the PNG's smooth edges

SKY = (217, 230, 255)
GROUND = (64, 72, 96)
BODY = (255, 196, 64)
STREAK = (255, 255, 255)

# (kind, colour, parameters), painted in order. "rect": x, y, w, h, corner;
# "capsule": x0, y0, x1, y1, radius (a thick line with round ends).
SHAPES = [
    ("rect", SKY, (0, 0, 64, 64, 12)),
    ("rect", GROUND, (0, 46, 64, 18, 0)),
    ("capsule", STREAK, (6, 22, 24, 22, 2.5)),
    ("capsule", STREAK, (4, 31, 22, 31, 2.5)),
    ("capsule", STREAK, (8, 40, 26, 40, 2.5)),
    ("capsule", BODY, (36, 18, 44, 40, 9)),
]


def rounded_rect_contains(px, py, x, y, w, h, r):
    if not (x <= px <= x + w and y <= py <= y + h):
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def capsule_contains(px, py, x0, y0, x1, y1, r):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
    return (px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2 <= r * r


def inside(kind, params, px, py):
    if kind == "rect":
        # The ground stays within the icon's rounded corners.
        return rounded_rect_contains(px, py, *params) and rounded_rect_contains(px, py, 0, 0, 64, 64, 12)
    return capsule_contains(px, py, *params)


def png_bytes():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter: none
        for x in range(SIZE):
            total = [0, 0, 0, 0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    px = x + (sx + 0.5) / SUPERSAMPLE
                    py = y + (sy + 0.5) / SUPERSAMPLE
                    colour = None
                    for kind, fill, params in SHAPES:
                        if inside(kind, params, px, py):
                            colour = fill
                    if colour is not None:
                        for i in range(3):
                            total[i] += colour[i]
                        total[3] += 255
            samples = SUPERSAMPLE * SUPERSAMPLE
            covered = total[3] // 255
            if covered == 0:
                row += bytes(4)
            else:
                row += bytes([round(total[0] / covered), round(total[1] / covered), round(total[2] / covered),
                              round(total[3] / samples)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def svg_text():
    def colour(c):
        return "#%02x%02x%02x" % c

    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">',
             '<clipPath id="icon"><rect width="64" height="64" rx="12"/></clipPath>',
             '<g clip-path="url(#icon)">']
    for kind, fill, params in SHAPES:
        if kind == "rect":
            x, y, w, h, r = params
            lines.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{colour(fill)}"/>')
        else:
            x0, y0, x1, y1, r = params
            lines.append(f'<line x1="{x0}" y1="{y0}" x2="{x1}" y2="{y1}" stroke="{colour(fill)}" '
                         f'stroke-width="{2 * r}" stroke-linecap="round"/>')
    lines += ["</g>", "</svg>", ""]
    return "\n".join(lines).encode()


def main():
    here = Path(__file__).resolve().parent
    outputs = {here / "velorun.png": png_bytes(), here / "velorun.svg": svg_text()}
    if "--check" in sys.argv[1:]:
        stale = [path.name for path, data in outputs.items() if not path.exists() or path.read_bytes() != data]
        if stale:
            print("make_icon: out of date: " + ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    for path, data in outputs.items():
        path.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
