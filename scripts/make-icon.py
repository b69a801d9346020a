#!/usr/bin/env python3
"""Draws Tessvale's icon (16x16 to 64x64, 32-bit with alpha) and writes res/tessvale.ico.

The picture: a blue rounded tile holding two stacked sheets, the front one with a green
check arrow pointing into it - a file and its mirror copy.
"""
import struct
import sys
from pathlib import Path


def draw(size):
    s = size / 32.0
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def inside_round(x, y, x0, y0, x1, y1, r):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def fill(pred, color):
        for y in range(size):
            for x in range(size):
                if pred(x + 0.5, y + 0.5):
                    px[y][x] = color

    blue, dark = (40, 104, 196, 255), (22, 60, 128, 255)
    white, grey = (255, 255, 255, 255), (200, 214, 232, 255)
    green = (46, 170, 84, 255)
    fill(lambda x, y: inside_round(x, y, 1 * s, 1 * s, 31 * s, 31 * s, 6 * s), dark)
    fill(lambda x, y: inside_round(x, y, 2 * s, 2 * s, 30 * s, 30 * s, 5 * s), blue)
    # back sheet (the original) and front sheet (the copy)
    fill(lambda x, y: 7 * s <= x <= 19 * s and 5 * s <= y <= 21 * s, grey)
    fill(lambda x, y: 12 * s <= x <= 25 * s and 10 * s <= y <= 27 * s, dark)
    fill(lambda x, y: 13 * s <= x <= 24 * s and 11 * s <= y <= 26 * s, white)
    # arrow: a shaft and a head pointing down into the copy
    fill(lambda x, y: 17 * s <= x <= 20 * s and 13 * s <= y <= 19 * s, green)
    fill(lambda x, y: y >= 18 * s and y <= 24 * s and abs(x - 18.5 * s) <= (24 * s - y), green)
    return px


def bmp_entry(size):
    px = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(
        b"".join(struct.pack("BBBB", b, g, r, a) for (r, g, b, a) in px[y])
        for y in reversed(range(size)))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    return header + rows + mask


def main(out):
    sizes = [16, 20, 24, 32, 40, 48, 64]  # 100% to 200% of the small and large sizes
    images = [bmp_entry(n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    Path(out).write_bytes(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).parent.parent / "res" / "tessvale.ico"))
