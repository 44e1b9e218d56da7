"""Two LCD pictures of the same screen compared cell by cell: the instrument's "/sim/lcd.png"
(8-bit indexed) and the PC control's `--lcd-png` (RGB) are both mapped to RGB through
their own palettes, which round the same palette index to slightly different colours (the
PC's colour cube in steps of 0x33, the instrument's picture in steps of 0x24), so two
pixels agree when no colour channel differs by more than a small tolerance."""

CELL = 8
# Over the 256 indexes, one index rounds at most 17 apart in the two pictures, while the
# PC's colour of one index and the instrument's of another (of a different colour in both)
# lie at least 19 apart.
TOLERANCE = 18


def differing_cells(a, b, cell=CELL, tolerance=TOLERANCE, skip_rows=()):
    """The top-left corners (x, y) of the cells of `cell` x `cell` pixels in which a
    pixel of picture `a` differs from picture `b` beyond the tolerance, sorted; the pixel
    rows `skip_rows` are not compared."""
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError("pictures of %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    ca, cb = a.colours(), b.colours()
    cells = set()
    for y in range(a.height):
        row_a, row_b = ca[y], cb[y]
        if row_a == row_b or y in skip_rows:
            continue
        for x in range(a.width):
            p, q = row_a[x], row_b[x]
            if p != q and max(abs(((p >> s) & 255) - ((q >> s) & 255)) for s in (0, 8, 16)) > tolerance:
                cells.add((x - x % cell, y - y % cell))
    return sorted(cells)


def cells_outside(cells, rects, cell=CELL):
    """The cells that overlap none of the rectangles (x0, y0, x1, y1, inclusive)."""
    def overlaps(c, r):
        x, y = c
        return x <= r[2] and x + cell - 1 >= r[0] and y <= r[3] and y + cell - 1 >= r[1]

    return [c for c in cells if not any(overlaps(c, r) for r in rects)]
