"""The front panel of a simulated instrument from the outside, with the standard library
alone: the LCD picture "/sim/lcd.png" decoded (8-bit indexed and RGB PNG pictures,
not interlaced) and key codes written into the keypad FIFO "/sim/keys"."""
import errno
import os
import stat
import struct
import time
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
LCD_PICTURE = ("sim", "lcd.png")
KEY_FIFO = ("sim", "keys")
PANEL_RECORD = ("sim", "panel.txt")


class Picture:
    """A decoded picture: `rows` holds each row's bytes as stored (one index per pixel for
    colour type 3, red, green, blue for colour type 2); `filters` the row filters met."""

    def __init__(self, width, height, colour_type, palette, rows, filters):
        self.width = width
        self.height = height
        self.colour_type = colour_type
        self.palette = palette
        self.rows = rows
        self.filters = filters

    def index(self, x, y):
        if self.colour_type != 3:
            raise ValueError("not an indexed picture")
        return self.rows[y][x]

    def colour(self, x, y):
        """(red, green, blue) of a pixel."""
        if self.colour_type == 3:
            return self.palette[self.rows[y][x]]
        row = self.rows[y]
        return tuple(row[3 * x:3 * x + 3])


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(kind, line, previous, bpp):
    out = bytearray(line)
    for i in range(len(out)):
        a = out[i - bpp] if i >= bpp else 0
        b = previous[i]
        c = previous[i - bpp] if i >= bpp else 0
        if kind == 0:
            continue
        if kind == 1:
            out[i] = (out[i] + a) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + b) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + ((a + b) >> 1)) & 0xFF
        elif kind == 4:
            out[i] = (out[i] + _paeth(a, b, c)) & 0xFF
        else:
            raise ValueError("row filter %d" % kind)
    return bytes(out)


def decode_png(data):
    """A Picture from the bytes of a PNG file of 8 bits per sample, colour type 2 or 3,
    not interlaced; ValueError for anything else or a damaged file."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("no PNG signature")
    pos = 8
    header = None
    palette = []
    idat = b""
    while True:
        if pos + 8 > len(data):
            raise ValueError("the file ends inside a chunk")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc_bytes = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise ValueError("the file ends inside chunk %r" % kind)
        if zlib.crc32(kind + body) != struct.unpack(">I", crc_bytes)[0]:
            raise ValueError("bad CRC in chunk %r" % kind)
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no IHDR")
    width, height, depth, colour_type, compression, filter_method, interlace = header
    if depth != 8 or colour_type not in (2, 3) or compression or filter_method or interlace:
        raise ValueError("unsupported picture form %r" % (header,))
    if colour_type == 3 and not palette:
        raise ValueError("an indexed picture without PLTE")
    bpp = 1 if colour_type == 3 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise ValueError("%d bytes of pixel data for %d x %d" % (len(raw), width, height))
    rows, filters = [], set()
    previous = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        filters.add(kind)
        previous = _unfilter(kind, raw[start + 1:start + 1 + stride], previous, bpp)
        rows.append(previous)
    return Picture(width, height, colour_type, palette, rows, filters)


def lcd_path(root):
    return os.path.join(root, *LCD_PICTURE)


def read_lcd(root):
    """The LCD picture of an instrument root, or None while there is none."""
    try:
        with open(lcd_path(root), "rb") as f:
            return decode_png(f.read())
    except FileNotFoundError:
        return None


def wait_lcd(root, changed_from=None, timeout=10.0):
    """Waits until the LCD picture exists and its bytes differ from `changed_from` (bytes
    of an earlier picture, or None); returns (bytes, Picture)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(lcd_path(root), "rb") as f:
                data = f.read()
            if data != changed_from:
                return data, decode_png(data)
        except FileNotFoundError:
            pass
        if time.monotonic() >= deadline:
            raise AssertionError("the LCD picture did not change within %.1f s" % timeout)
        time.sleep(0.02)


def press(root, *codes):
    """Writes key codes (0-255) into the keypad FIFO without blocking. AssertionError when
    no instrument reads the keypad."""
    path = os.path.join(root, *KEY_FIFO)
    try:
        fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
    except OSError as e:
        if e.errno in (errno.ENXIO, errno.ENOENT):
            raise AssertionError("no instrument reads the keypad") from e
        raise
    try:
        if not stat.S_ISFIFO(os.fstat(fd).st_mode):
            raise AssertionError("%s is no key FIFO" % path)
        os.write(fd, bytes(codes))
    finally:
        os.close(fd)


def panel_record(root):
    """The lines of "/sim/panel.txt" as a dictionary of texts."""
    with open(os.path.join(root, *PANEL_RECORD)) as f:
        return {k: v.strip() for k, v in (line.split(":", 1) for line in f.read().splitlines())}
