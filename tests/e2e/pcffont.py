"""Bitmap fonts read straight from X11 PCF files (the system's misc-fixed fonts), with
the standard library alone: the glyph bitmaps and metrics of each character, and the
pixels of a line of text laid out cell by cell as a display draws it (each character a
cell as wide as its advance and as high as the font's ascent + descent, the baseline
`ascent` rows down, ink outside the cell cut off)."""
import gzip
import os
import struct

FONT_DIRS = ("/usr/share/fonts/X11/misc",)
# The fonts of the front panel by the names tests use.
FONT_FILES = {
    "6x9": "6x9-ISO8859-1.pcf.gz",
    "6x13B": "6x13B-ISO8859-1.pcf.gz",
    "ter16b": "ter-u16b_iso-8859-1.pcf.gz",  # the numeric editors' font (Terminus bold 8x16)
}

PCF_MAGIC = b"\x01fcp"
PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_GLYPH_PAD_MASK = 3
PCF_BYTE_MASK = 1 << 2  # integers and scan units most significant byte first
PCF_BIT_MASK = 1 << 3   # bits most significant first
PCF_SCAN_UNIT_SHIFT = 4
PCF_COMPRESSED_METRICS = 0x100


class Glyph:
    """One character: advance, left and right bearing, ascent, descent, and its ink as
    rows of booleans (ascent + descent rows of right - left columns)."""

    def __init__(self, advance, left, right, ascent, descent, rows):
        self.advance = advance
        self.left = left
        self.right = right
        self.ascent = ascent
        self.descent = descent
        self.rows = rows


class Font:
    def __init__(self, name, ascent, descent, glyphs, default):
        self.name = name
        self.ascent = ascent
        self.descent = descent
        self.glyphs = glyphs  # by character code
        self.default = default

    @property
    def height(self):
        return self.ascent + self.descent

    def glyph(self, ch):
        g = self.glyphs.get(ord(ch))
        return g if g is not None else self.glyphs.get(self.default)

    def width(self, text):
        return sum(self.glyph(c).advance for c in text if self.glyph(c) is not None)

    def cells(self, text):
        """The pixels of `text` drawn from (0, 0): (width, height, rows of booleans)."""
        width, height = self.width(text), self.height
        rows = [[False] * width for _ in range(height)]
        pen = 0
        for c in text:
            g = self.glyph(c)
            if g is None:
                continue
            top = self.ascent - g.ascent
            for r, bits in enumerate(g.rows):
                y = top + r
                if not 0 <= y < height:
                    continue
                for col, ink in enumerate(bits):
                    x = g.left + col
                    if ink and 0 <= x < g.advance:
                        rows[y][pen + x] = True
            pen += g.advance
        return width, height, rows


class _Reader:
    def __init__(self, data, pos, fmt):
        self.data = data
        self.pos = pos
        self.big = bool(fmt & PCF_BYTE_MASK)

    def int(self, size, signed=True):
        code = {1: "b", 2: "h", 4: "i"}[size]
        if not signed:
            code = code.upper()
        (v,) = struct.unpack_from((">" if self.big else "<") + code, self.data, self.pos)
        self.pos += size
        return v

    def bytes(self, n):
        b = self.data[self.pos:self.pos + n]
        if len(b) != n:
            raise ValueError("the file ends inside a table")
        self.pos += n
        return b


def _table(data, tables, kind):
    if kind not in tables:
        return None
    fmt_in_toc, offset = tables[kind]
    (fmt,) = struct.unpack_from("<i", data, offset)  # each table starts with its format, LSB
    if (fmt & ~0xFF) != (fmt_in_toc & ~0xFF):
        raise ValueError("table 0x%x: format %#x, listed as %#x" % (kind, fmt, fmt_in_toc))
    return _Reader(data, offset + 4, fmt), fmt


def _metrics(r, compressed):
    if compressed:
        lsb, rsb, width, ascent, descent = (r.int(1, signed=False) - 0x80 for _ in range(5))
    else:
        lsb, rsb, width, ascent, descent = (r.int(2) for _ in range(5))
        r.int(2, signed=False)  # attributes
    return lsb, rsb, width, ascent, descent


def parse(data, name="font"):
    """A Font from the bytes of a PCF file (gzip-compressed or not)."""
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:4] != PCF_MAGIC:
        raise ValueError("no PCF signature")
    (count,) = struct.unpack_from("<i", data, 4)
    if not 0 < count < 64:
        raise ValueError("%d tables" % count)
    tables = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        # The size of the last table may count padding past the end of the file.
        if offset < 0 or size < 0 or offset + 4 > len(data):
            raise ValueError("table 0x%x lies outside the file" % kind)
        tables[kind] = (fmt, offset)

    # Ascent and descent of the font.
    acc = _table(data, tables, PCF_BDF_ACCELERATORS) or _table(data, tables, PCF_ACCELERATORS)
    if acc is None:
        raise ValueError("no accelerator table")
    r, _ = acc
    r.bytes(8)  # the overlap and ink flags
    ascent, descent = r.int(4), r.int(4)

    r, fmt = _table(data, tables, PCF_METRICS)
    compressed = bool(fmt & PCF_COMPRESSED_METRICS)
    n = r.int(2) if compressed else r.int(4)
    metrics = [_metrics(r, compressed) for _ in range(n)]

    r, fmt = _table(data, tables, PCF_BITMAPS)
    nglyphs = r.int(4)
    if nglyphs != n:
        raise ValueError("%d bitmaps for %d metrics" % (nglyphs, n))
    offsets = [r.int(4) for _ in range(nglyphs)]
    sizes = [r.int(4) for _ in range(4)]
    pad_index = fmt & PCF_GLYPH_PAD_MASK
    bitmap = r.bytes(sizes[pad_index])
    pad = 1 << pad_index
    unit = 1 << ((fmt >> PCF_SCAN_UNIT_SHIFT) & 3)
    msb_bits = bool(fmt & PCF_BIT_MASK)
    msb_bytes = bool(fmt & PCF_BYTE_MASK)

    def bit(row_bytes, col):
        byte_index = col // 8
        if msb_bits != msb_bytes and unit > 1:
            # The bytes of each scan unit are stored in the other order.
            base = byte_index - byte_index % unit
            byte_index = base + unit - 1 - byte_index % unit
        b = row_bytes[byte_index]
        return bool(b & (0x80 >> (col % 8))) if msb_bits else bool(b & (1 << (col % 8)))

    glyphs = []
    for (lsb, rsb, width, g_ascent, g_descent), off in zip(metrics, offsets):
        cols = rsb - lsb
        stride = ((cols + 8 * pad - 1) // (8 * pad)) * pad
        rows = []
        for y in range(g_ascent + g_descent):
            row_bytes = bitmap[off + y * stride:off + (y + 1) * stride]
            if len(row_bytes) != stride:
                raise ValueError("a glyph bitmap runs past the table")
            rows.append([bit(row_bytes, x) for x in range(cols)])
        glyphs.append(Glyph(width, lsb, rsb, g_ascent, g_descent, rows))

    r, _ = _table(data, tables, PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, default = (r.int(2) for _ in range(5))
    by_code = {}
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            index = r.int(2, signed=False)
            if index != 0xFFFF and index < len(glyphs):
                by_code[(b1 << 8) | b2] = glyphs[index]
    return Font(name, ascent, descent, by_code, default)


_loaded = {}


def load(name):
    """The font of a name of FONT_FILES (or a path to a PCF file), read once."""
    if name not in _loaded:
        path = name
        if name in FONT_FILES:
            candidates = [os.path.join(d, FONT_FILES[name]) for d in FONT_DIRS]
            path = next((p for p in candidates if os.path.exists(p)), candidates[0])
        with open(path, "rb") as f:
            _loaded[name] = parse(f.read(), name)
    return _loaded[name]
