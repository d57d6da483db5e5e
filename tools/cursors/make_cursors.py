#!/usr/bin/env python3
"""Draws the program's cursors (32 x 32, black with a white rim) into app/res.

Run from the source root: python3 tools/cursors/make_cursors.py
"""
import os
import struct

SIZE = 32
C = 15  # the centre pixel, also the hot spot


def arrow_ns(black, top, bottom):
    for y in range(top, bottom + 1):
        black |= {(C, y), (C + 1, y)}
    for i in range(6):  # heads
        for x in range(C - i, C + 2 + i):
            black.add((x, top + i))
            black.add((x, bottom - i))


def transpose(points):
    return {(y, x) for (x, y) in points}


def mirror(points):
    return {(SIZE - 1 - x, y) for (x, y) in points}


def diagonal():
    black = set()
    for t in range(5, 27):
        black |= {(t, t), (t + 1, t), (t, t + 1)}
    for i in range(7):  # heads at both corners
        for j in range(7 - i):
            black.add((4 + i, 4 + j))
            black.add((27 - i, 27 - j))
    return black


def shapes():
    ns = set()
    arrow_ns(ns, 3, 28)
    ew = transpose(ns)
    nw = diagonal()
    heavy = set()
    for a in range(4, 28):
        for b in range(C - 1, C + 3):
            heavy |= {(a, b), (b, a)}
    drag = ns | ew
    for x in range(C - 3, C + 5):
        for y in range(C - 3, C + 5):
            drag.add((x, y))
    split = set()
    for x in range(2, 30):
        split |= {(x, C - 1), (x, C + 2)}
    up, down = set(), set()
    arrow_ns(up, 3, 40)
    arrow_ns(down, -10, 28)
    split |= {p for p in up if p[1] <= C - 4} | {p for p in down if p[1] >= C + 5}
    return {
        "sizens.cur": ns,
        "sizeew.cur": ew,
        "sizenw.cur": nw,
        "sizese.cur": mirror(nw),
        "heavycross.cur": heavy,
        "drag.cur": drag,
        "vsplit.cur": split,
    }


def cursor_bytes(black):
    black = {(x, y) for (x, y) in black if 0 <= x < SIZE and 0 <= y < SIZE}
    white = set()
    for (x, y) in black:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                p = (x + dx, y + dy)
                if p not in black and 0 <= p[0] < SIZE and 0 <= p[1] < SIZE:
                    white.add(p)
    xor_rows, and_rows = [], []
    for y in reversed(range(SIZE)):  # bottom-up
        xor_bits = and_bits = 0
        for x in range(SIZE):
            bit = 1 << (SIZE - 1 - x)
            if (x, y) in white:
                xor_bits |= bit
            elif (x, y) not in black:
                and_bits |= bit
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, C, C, len(image), 6 + 16)
    return directory + entry + image


def main():
    folder = os.path.join("app", "res")
    for name, black in shapes().items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(cursor_bytes(black))


if __name__ == "__main__":
    main()
