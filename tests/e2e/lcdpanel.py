"""The front panel of a simulated instrument from the outside, with the standard library
alone: the LCD picture "/sim/lcd.png" decoded (8-bit indexed and RGB PNG pictures,
not interlaced), texts found in it by the glyphs of the panel's fonts (read from the
system's PCF files by pcffont, not through the instrument's own font code), and key codes
written into the keypad FIFO "/sim/keys" or sent with `hwsim keys`, each followed by a
wait until the picture has been redrawn."""
import errno
import functools
import os
import stat
import struct
import subprocess
import time
import zlib

import pcffont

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

    def colours(self):
        """Every pixel's colour as one number 0xRRGGBB, row after row (computed once)."""
        if getattr(self, "_colours", None) is None:
            if self.colour_type == 3:
                table = [(r << 16) | (g << 8) | b for r, g, b in self.palette]
                table += [0] * (256 - len(table))
                self._colours = [[table[i] for i in row] for row in self.rows]
            else:
                self._colours = [[(row[i] << 16) | (row[i + 1] << 8) | row[i + 2] for i in range(0, len(row), 3)]
                                 for row in self.rows]
        return self._colours


class TextMatch:
    """A text found in a picture: the position of its first cell, its ink and background
    colours (0xRRGGBB)."""

    def __init__(self, text, font, x, y, ink, background):
        self.text, self.font, self.x, self.y = text, font, x, y
        self.ink, self.background = ink, background

    def __repr__(self):
        return "TextMatch(%r in %s at (%d, %d), %06X on %06X)" % (self.text, self.font, self.x, self.y, self.ink,
                                                                  self.background)


@functools.lru_cache(maxsize=256)
def _layout(text, font):
    """The cells of a text: (width, height, ink positions, background positions). The
    rows checked are those of the ink with one blank row above and below it: a text in a
    widget lower than the font's cells (a STATIC of height 8 holding 6x9 digits) keeps
    its unused descent rows outside the widget."""
    width, height, rows = pcffont.load(font).cells(text)
    inked = [y for y in range(height) if any(rows[y])]
    if not inked:
        return width, height, (), ()
    first, last = max(inked[0] - 1, 0), min(inked[-1] + 1, height - 1)
    ink = tuple((x, y) for y in range(first, last + 1) for x in range(width) if rows[y][x])
    blank = tuple((x, y) for y in range(first, last + 1) for x in range(width) if not rows[y][x])
    return width, height, ink, blank


def _match_at(colours, x, y, ink, blank):
    """(ink colour, background colour) when every ink pixel of the cells placed at (x, y)
    has one colour and every other pixel another; else None."""
    ix, iy = ink[0]
    bx, by = blank[0]
    fg = colours[y + iy][x + ix]
    bg = colours[y + by][x + bx]
    if fg == bg:
        return None
    for px, py in ink:
        if colours[y + py][x + px] != fg:
            return None
    for px, py in blank:
        if colours[y + py][x + px] != bg:
            return None
    return fg, bg


def find_text(picture, text, font="6x9", rect=None):
    """Every place where `text` stands in the picture drawn in `font` ("6x9", "6x13B",
    "ter16b"), in any one colour on any one other, with all its cells inside `rect` (x0,
    y0, x1, y1, inclusive; the whole picture when None): TextMatch records, top to
    bottom."""
    if not text:
        raise ValueError("no text to find")
    width, height, ink, blank = _layout(text, font)
    if not ink or not blank:
        raise ValueError("%r has no ink or no background in %s" % (text, font))
    x0, y0, x1, y1 = rect if rect is not None else (0, 0, picture.width - 1, picture.height - 1)
    x0, y0 = max(x0, 0), max(y0, 0)
    x1, y1 = min(x1, picture.width - 1), min(y1, picture.height - 1)
    colours = picture.colours()
    found = []
    for y in range(y0, y1 - height + 2):
        for x in range(x0, x1 - width + 2):
            m = _match_at(colours, x, y, ink, blank)
            if m is not None:
                found.append(TextMatch(text, font, x, y, *m))
    return found


def text_at(picture, text, x, y, font="6x9"):
    """The TextMatch of `text` with its first cell exactly at (x, y), or None."""
    width, height, _, _ = _layout(text, font)
    if x < 0 or y < 0 or x + width > picture.width or y + height > picture.height:
        return None
    found = find_text(picture, text, font, (x, y, x + width - 1, y + height - 1))
    return found[0] if found else None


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


def same_picture(data, golden_path):
    """True when the PNG bytes `data` show the same colours, pixel for pixel, as the
    golden PNG file. Otherwise they are written beside the golden one as
    "<name>.actual.png" so both can be looked at; with ARB_UPDATE_GOLDEN=1 the golden
    file is rewritten instead."""
    decoded = decode_png(data)
    if os.environ.get("ARB_UPDATE_GOLDEN") == "1":
        with open(golden_path, "wb") as f:
            f.write(data)
        return True
    with open(golden_path, "rb") as f:
        golden = decode_png(f.read())
    same = golden.colours() == decoded.colours()
    if not same:
        with open(os.path.splitext(golden_path)[0] + ".actual.png", "wb") as f:
            f.write(data)
    return same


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


def wait_lcd_showing(root, shows, timeout=30.0):
    """Waits until the LCD picture satisfies `shows(picture)`; returns that Picture."""
    deadline = time.monotonic() + timeout
    data = None
    while True:
        data, picture = wait_lcd(root, changed_from=data, timeout=max(0.0, deadline - time.monotonic()))
        if shows(picture):
            return picture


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


def _picture_bytes(root):
    try:
        with open(lcd_path(root), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def wait_lcd_settled(root, before, change_timeout=10.0, quiet=0.4):
    """Waits until the LCD picture differs from the bytes `before` and has then stayed
    the same for `quiet` seconds (the driver writes at most every 100 ms); returns the
    Picture. AssertionError when nothing changes within `change_timeout` seconds."""
    deadline = time.monotonic() + change_timeout
    data = _picture_bytes(root)
    while data == before or data is None:
        if time.monotonic() >= deadline:
            raise AssertionError("the LCD picture was not redrawn within %.1f s" % change_timeout)
        time.sleep(0.02)
        data = _picture_bytes(root)
    stable_since = time.monotonic()
    while time.monotonic() - stable_since < quiet:
        time.sleep(0.02)
        now = _picture_bytes(root)
        if now != data and now is not None:
            data, stable_since = now, time.monotonic()
    return decode_png(data)


def send_keys(root, codes, hwsim, change_timeout=10.0, quiet=0.4, must_change=True):
    """Presses each key code with `hwsim keys --root ROOT CODE` (the code written with two
    or more digits: "08", "13", "128"; a single character would name that character's
    key), each followed by wait_lcd_settled; returns the last Picture. Each key must
    change the picture; with `must_change` false a key that leaves it as it was waits
    `change_timeout` seconds (keep it short) and goes on."""
    picture = None
    for code in codes:
        if not 0 <= code <= 255:
            raise ValueError("key code %r" % code)
        before = _picture_bytes(root)
        out = subprocess.run([hwsim, "keys", "--root", root, "%02d" % code], capture_output=True, text=True,
                             timeout=60)
        if out.returncode != 0:
            raise AssertionError("hwsim keys %02d: %s" % (code, out.stderr.strip()))
        try:
            picture = wait_lcd_settled(root, before, change_timeout, quiet)
        except AssertionError as e:
            if must_change:
                raise AssertionError("key %d: %s" % (code, e)) from None
            picture = decode_png(before) if before is not None else None
    return picture


def panel_record(root):
    """The lines of "/sim/panel.txt" as a dictionary of texts."""
    with open(os.path.join(root, *PANEL_RECORD)) as f:
        return {k: v.strip() for k, v in (line.split(":", 1) for line in f.read().splitlines())}
