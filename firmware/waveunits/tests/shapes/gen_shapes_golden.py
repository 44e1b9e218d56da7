#!/usr/bin/env python3
"""Writes shapes_golden.inc: one period of every wave shape, computed by a plain
transcription of the shape rules in Python (IEEE doubles; the single-precision steps go
through struct). The C library's sin and exp are the ones Python's math module calls,
so the codes match bit for bit. Run it again only when the case list changes; the tests
read the committed output and need no Python.

Samples that a shape leaves unwritten keep the fill value, so the tests also check
that nothing else is written."""
import math
import struct

FILL = 0xA5A5


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def u32(x):
    # Float to unsigned as the instrument converts it: truncated toward zero, negative
    # values give 0.
    if not x > 0:
        return 0
    if x >= 4294967296.0:
        return 0xFFFFFFFF
    return int(x)


def code(v):
    return u32(v * 2047 + 2048) & 0x0FFF


class Buf:
    def __init__(self, n, fill=FILL):
        self.n = n
        self.s = [fill] * n

    def put(self, i, value):
        if 0 <= i < self.n:
            self.s[i] = value


def sine(n, phase):
    b = Buf(n)
    step = 6.283185 / n
    x = f32(phase) * 6.283185 / 360
    for i in range(n):
        b.put(i, code(math.sin(x)))
        x = x + step
    return b.s


def triangle(n, phase):
    b = Buf(n)
    p = f32(phase)
    step = 8190.0 / n
    if 90 <= p <= 270:
        base, offset, direction, rising = 90.0, 4095.0, -1.0, False
        step = -step
    else:
        direction, rising = 1.0, True
        if 0 <= p <= 90:
            base, offset = 0.0, 2047.0
        else:
            base, offset = 270.0, 0.0
    start = (p - base) * n / 360 * step + offset
    h = n // 2
    a = (4095 - start) * n / 8190 if rising else n * start / 8190
    t = u32(a + h - n / 2 + 0.5)
    u = u32(a + h + 0.5)
    v = (start - 2047) / 2048
    dv = step / 2048
    for i in range(t + 1):
        b.put(i, code(v))
        v = v + dv
    b.put(t, code(direction))
    v = direction - dv
    i = t + 1
    end = min(n, h + i)
    while i < end:
        b.put(i, code(v))
        i += 1
        v = v - dv
    if i < n:
        v = -direction
        i = u
        while i < n:
            b.put(i, code(v))
            i += 1
            v = v + dv
    return b.s


def square(n, duty):
    b = Buf(n)
    b.put(0, 0)
    k = u32(f32(f32(f32(f32(duty) * n) / 100) + 0.5))
    k = min(k, n - 1)
    for i in range(1, n):
        b.put(i, 0x0FFF if i <= k else 0)
    return b.s


def ramp(n, delay, rise, fall, high=0.0):
    b = Buf(n)

    def count(x):
        return u32(n * f32(x) / 100 + 0.5) & 0xFFFF

    D, R, H, F = count(delay), count(rise), count(high), count(fall)
    i = 0
    for _ in range(D):
        b.put(i, 0)
        i += 1
    if R > 0:
        if D == 0:
            if H == 0 and F == 0:
                r = R - 1 if R >= 2 else 1
            else:
                r = R
            value = 0.0
        else:
            r = R if H == 0 and F == 0 else R + 1
            value = 4095.0 / r
        for _ in range(R):
            b.put(i, u32(value) & 0x0FFF)
            value = value + 4095.0 / r
            i += 1
    for _ in range(H):
        b.put(i, 0x0FFF)
        i += 1
    if i <= n:
        if i == 0:
            level = 0
            b.put(0, 0)
        else:
            level = b.s[i - 1]
        first = b.s[0] if n > 0 else 0
        if F > 0:
            if level < 2048:
                if first < 0x0800:
                    dec = 4095.0 / F
                else:
                    dec = 4095.0 if F < 2 else 4095.0 / (F - 1)
                value = 4095.0
            else:
                dec = 4095.0 / (F + 1) if first < 0x0800 else 4095.0 / F
                value = 4095.0 - dec
            for _ in range(F):
                b.put(i, u32(value) & 0x0FFF)
                value = value - dec
                i += 1
    while i < n:
        b.put(i, 0)
        i += 1
    return b.s


def sinc(n, z):
    b = Buf(n)
    step = 6.2831853071795 / n
    a = z / 2.0
    x = 3.14159265
    i = 0
    while x > 1e-12 and i < n:
        b.put(i, code(math.sin(a * x) / (x * a)))
        x = x - step
        i += 1
    h = n // 2
    if i <= h:
        b.put(i, 0x0FFF)
    for j in range(1, h):
        b.put(h + j, b.s[h - j])
    return b.s


def gauss(n, g):
    b = Buf(n)
    d = 1.0 / g
    x = -d * (n // 2 - 1)
    for i in range(n):
        b.put(i, u32(math.exp(-x * x) * 4095) & 0x0FFF)
        x = x + d
    return b.s


def exponent(n, e):
    b = Buf(n)
    if e == 0:
        for i in range(n):
            b.put(i, 0x0FFF)
        return b.s
    q = math.exp(e * math.log(4095.0) / n)
    if e < 0:
        b.put(0, 0x0FFF)
        v = 4095 * q
        i = 1
        while v > 1.0 and i < n:
            b.put(i, u32(v) & 0x0FFF)
            v = v * q
            i += 1
        rest = 0
    else:
        b.put(0, 0)
        v = q
        i = 1
        while v <= 4095.0 and i < n:
            b.put(i, u32(v) & 0x0FFF)
            v = v * q
            i += 1
        rest = 0x0FFF
    while i < n:
        b.put(i, rest)
        i += 1
    return b.s


def dc(n):
    return [0x0800] * n


def pattern(n, period):
    b = Buf(n)
    for k in range(n // len(period)):
        for j, s in enumerate(period):
            b.put(k * len(period) + j, s)
    return b.s


SINE4 = [0x0800, 0x0FFF, 0x0800, 0x0000]
SQUARE4 = [0x0000, 0x0000, 0x0FFF, 0x0FFF]
SQUARE2 = [0x0000, 0x0FFF]
SQUARE16 = [0x0000] * 8 + [0x0FFF] * 8


def cases():
    # (label, shape enumerator, p1, p2, p3, samples)
    out = []
    for p in (0, 90):
        out.append((f"sine phase {p}", "Sine", p, 0, 0, sine(224, p)))
    for p in (0, 90, 180, 300):
        out.append((f"triangle phase {p}", "Triangle", p, 0, 0, triangle(224, p)))
    for d in (50, 0):
        out.append((f"square duty {d}", "Square", d, 0, 0, square(224, d)))
    out.append(("ramp defaults", "Ramp", 0, 20, 60, ramp(224, 0, 20, 60)))
    out.append(("ramp delay 10", "Ramp", 10, 0, 0, ramp(224, 10, 0, 0)))
    out.append(("sinc z 10", "Sinc", 10, 0, 0, sinc(224, 10)))
    out.append(("gauss g 10", "Gauss", 10, 0, 0, gauss(224, 10)))
    for e in (-1, 0, 1):
        out.append((f"exponent e {e}", "Exponent", e, 0, 0, exponent(224, e)))
    out.append(("dc", "Dc", 0, 0, 0, dc(224)))
    out.append(("sine4", "Sine4", 0, 0, 0, pattern(1000, SINE4)))
    out.append(("square4", "Square4", 0, 0, 0, pattern(1000, SQUARE4)))
    out.append(("square16", "Square16", 0, 0, 0, pattern(1000, SQUARE16)))
    out.append(("square2", "Square2", 0, 0, 0, pattern(1000, SQUARE2)))
    # Other lengths and parameters: short periods of fast waves, odd crossings, long ramps.
    out.append(("sine 22 phase 45", "Sine", 45, 0, 0, sine(22, 45)))
    out.append(("triangle 190 phase 200", "Triangle", 200, 0, 0, triangle(190, 200)))
    out.append(("triangle 22 phase 359.5", "Triangle", 359.5, 0, 0, triangle(22, 359.5)))
    out.append(("square 190 duty 33.3", "Square", 33.3, 0, 0, square(190, 33.3)))
    out.append(("ramp 192 delay 5 rise 30 fall 40", "Ramp", 5, 30, 40, ramp(192, 5, 30, 40)))
    out.append(("ramp 22 rise 100", "Ramp", 0, 100, 0, ramp(22, 0, 100, 0)))
    out.append(("ramp 22 delay 50 fall 50", "Ramp", 50, 0, 50, ramp(22, 50, 0, 50)))
    out.append(("sinc 192 z 5", "Sinc", 5, 0, 0, sinc(192, 5)))
    out.append(("gauss 7664 g 200", "Gauss", 200, 0, 0, gauss(7664, 200)))
    out.append(("exponent 190 e -100", "Exponent", -100, 0, 0, exponent(190, -100)))
    out.append(("exponent 190 e 100", "Exponent", 100, 0, 0, exponent(190, 100)))
    out.append(("sine4 1002", "Sine4", 0, 0, 0, pattern(1002, SINE4)))
    return out


def main():
    lines = ["// Generated by gen_shapes_golden.py; do not edit.",
             f"// Unwritten samples hold 0x{FILL:04X}.",
             "// { label, shape, p1, p2, p3, { samples } }"]
    for label, shape, p1, p2, p3, s in cases():
        body = ", ".join(str(v) for v in s)
        lines.append(f'{{"{label}", GoldenShape::{shape}, {p1}, {p2}, {p3}, {{{body}}}}},')
    with open("shapes_golden.inc", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
