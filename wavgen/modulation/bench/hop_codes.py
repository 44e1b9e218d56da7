"""The DAC codes of the hop engines' played segments computed with numpy from a design's
stretches (the JSON of the dump programs' bench modes), the same way the engines' writers
compute them; used by compare_numpy.py, which checks them against the writers' codes.

- "aphop" (amplitude/phase hop, ASK): per stretch the carrier cycle of cwLen points at the
  stretch's phase (the library sine; the quarter-wave layout for a cycle of a multiple of
  4 points at phase 0), restarted at the stretch, scaled by its relative amplitude.
- "fhop" (frequency hop, FSK): per stretch mid + maxAmpl sin(n 2 pi / cwLen + phase), n
  counted from the stretch's start.
"""
import math

import numpy as np

K_PI = 3.141592653589793
K_TWO_PI = 6.283185307179586
K_HALF_PI = 1.5707963267948966

_sin = np.frompyfunc(math.sin, 1, 1)


def libm_sin(x):
    """The C library's sine (numpy's own may differ in the last bit)."""
    return _sin(np.asarray(x, dtype=np.float64)).astype(np.float64)


def sine_cycle(n, phase):
    if n == 1:
        return np.array([1.0])
    if not math.isfinite(phase):
        phase = 0.0
    phase = phase + math.floor(phase / 360.0) * -360.0
    if n > 3 and n % 4 == 0 and phase == 0.0:
        q, h = n // 4, n // 2
        buf = np.zeros(n)
        buf[q] = 1.0
        buf[(3 * n) // 4] = -1.0
        i = np.arange(1, q)
        x = libm_sin(i * (K_HALF_PI / q))
        buf[i] = x
        buf[h - i] = x
        buf[h + i] = -x
        buf[n - i] = -x
        return buf
    if n == 2:
        return np.array([1.0, -1.0])
    step = K_TWO_PI / n
    p = (phase * K_PI) / 180.0
    return libm_sin(np.arange(n) * step + p)


def aphop_codes(d):
    mid, maxA, cw = float(d["mid"]), float(d["maxAmpl"]), int(d["cwLen"])
    cycles = {}
    out = []
    for seg in d["segments"]:
        for length, ampl, phase in seg:
            key = phase
            if key not in cycles:
                cycles[key] = sine_cycle(cw, phase)
            cyc = cycles[key]
            v = cyc[np.arange(int(length)) % cw]
            x = np.clip(v * (ampl * maxA), -maxA, maxA)
            s = np.clip(mid + x, 0.0, 65535.0)
            out.append(np.trunc(s).astype(np.uint16))
    return np.concatenate(out)


def fhop_codes(d):
    mid, maxA = float(d["mid"]), float(d["maxAmpl"])
    out = []
    for seg in d["segments"]:
        for length, cwlen, phase in seg:
            phase0 = phase / 180.0 * K_PI
            step = 2.0 * K_PI / cwlen
            v = maxA * libm_sin(np.arange(int(length)) * step + phase0) + mid
            v = np.where(v > 0.0, v, 0.0)
            v = np.minimum(v, 65535.0)
            out.append(np.trunc(v).astype(np.uint16))
    return np.concatenate(out)


CODERS = {"aphop": aphop_codes, "fhop": fhop_codes}


def codes(d):
    return CODERS[d["kind"]](d)
