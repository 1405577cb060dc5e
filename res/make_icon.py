#!/usr/bin/env python3
"""Writes MAINICON.ico: one 32-by-32 image, 32 bits a pixel with alpha, of a page with a
folded corner, a few lines of text and a red "PDF" label."""
import pathlib
import struct

SIZE = 32
CLEAR = None
OUTLINE = (0x50, 0x50, 0x50)
PAGE = (0xFF, 0xFF, 0xFF)
FOLD = (0xD0, 0xD0, 0xD0)
TEXT = (0x9A, 0x9A, 0x9A)
LABEL = (0xC6, 0x28, 0x28)
LETTER = (0xFF, 0xFF, 0xFF)

GLYPHS = {
    "P": ["XXX.", "X..X", "X..X", "XXX.", "X...", "X..."],
    "D": ["XXX.", "X..X", "X..X", "X..X", "X..X", "XXX."],
    "F": ["XXXX", "X...", "XXX.", "X...", "X...", "X..."],
}


def draw():
    """Rows top to bottom of (r, g, b) or CLEAR."""
    img = [[CLEAR] * SIZE for _ in range(SIZE)]
    left, right, top, bottom, fold = 5, 26, 2, 29, 7
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            cut = x - (right - fold) > y - top  # beyond the fold's diagonal
            if cut:
                continue
            edge = x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top
            img[y][x] = OUTLINE if edge else PAGE
    # The folded-over corner.
    for y in range(top, top + fold + 1):
        for x in range(right - fold, right + 1):
            inside = x - (right - fold) <= y - top
            if inside and img[y][x] == PAGE:
                img[y][x] = FOLD
            if y == top + fold or x == right - fold:
                if inside:
                    img[y][x] = OUTLINE
    for y, (x0, x1) in ((8, (8, 17)), (11, (8, 23)), (14, (8, 23))):
        for x in range(x0, x1 + 1):
            img[y][x] = TEXT
    for y in range(17, 27):
        for x in range(3, 29):
            img[y][x] = LABEL
    x0 = 8
    for ch in "PDF":
        for dy, row in enumerate(GLYPHS[ch]):
            for dx, bit in enumerate(row):
                if bit == "X":
                    img[19 + dy][x0 + dx] = LETTER
        x0 += 6
    return img


def ico(img):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(img):  # DIBs run bottom-up
        bits = 0
        for x, px in enumerate(row):
            if px is CLEAR:
                xor += bytes((0, 0, 0, 0))
                bits |= 1 << (31 - x)
            else:
                r, g, b = px
                xor += bytes((b, g, r, 0xFF))
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = pathlib.Path(__file__).with_name("MAINICON.ico")
    out.write_bytes(ico(draw()))


if __name__ == "__main__":
    main()
