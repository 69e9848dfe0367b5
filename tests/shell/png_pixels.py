"""Reads the 8-bit RGB PNG frames the headless runner writes, with the standard library.

As a program: png_pixels.py FILE X,Y ... prints "R G B" for each point, one a line.
"""
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows): rows[y] holds the bytes R, G, B of every pixel of row y."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    w, h, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', data[16:29])
    assert (depth, colour, interlace) == (8, 2, 0), (path, depth, colour, interlace)
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        if kind == b'IDAT':
            idat += data[pos + 8:pos + 8 + n]
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 3, [], bytearray(w * 3)
    assert len(raw) == h * (stride + 1), path
    for y in range(h):
        start = y * (stride + 1)
        f, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], (prev[i - 3] if i >= 3 else 0)
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, rows


def share(a, b, step=4):
    """The part of the points on a grid of step pixels where two frames of one size differ."""
    w, h, p = read_png(a)
    size = read_png(b)
    assert size[:2] == (w, h), (a, b)
    q = size[2]
    return sum(1 for y in range(0, h, step) for x in range(0, w, step)
               if p[y][3 * x:3 * x + 3] != q[y][3 * x:3 * x + 3]) / ((w // step) * (h // step))


def pixel(rows, x, y):
    return tuple(rows[y][x * 3:x * 3 + 3])


def grid(path, step=1):
    """The frame as rows of (R, G, B), of every step-th pixel of every step-th row."""
    w, _, rows = read_png(path)
    return [[tuple(r[3 * x:3 * x + 3]) for x in range(0, w, step)] for r in rows[::step]]


def frames(folder, *names, step=1):
    """grid() of folder/NAME.png for each name."""
    return [grid(f'{folder}/{name}.png', step) for name in names]


if __name__ == '__main__':
    _, _, rows = read_png(sys.argv[1])
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(','))
        print(*pixel(rows, x, y))
