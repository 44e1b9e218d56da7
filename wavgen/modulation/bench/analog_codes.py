"""The DAC codes of the analog modulation waves computed with numpy from a design's
figures (the JSON that arb_wavgen_analog_dump writes), vectorised: the same table
lookups, fmod and truncation as the writers, running sums through cumulative sums.
The codes must equal the writers' bit for bit.
"""
import math

import numpy as np

CYCLE = 8192


def sine_table():
    """sin(2 pi i / 8192) rounded to 8 decimals; the second half the negated first."""
    half = np.array([round(math.sin(2.0 * math.pi * i / CYCLE) * 1e8) / 1e8 for i in range(CYCLE // 2)])
    return np.concatenate([half, -half])


SINE = sine_table()


def index_func(shape, idx):
    """The index function of a shape (0 sine, 1 triangle, 2 square, 3 ramp, else flat)."""
    idx = np.asarray(idx, dtype=np.int64)
    if shape == 0:
        return SINE[idx % CYCLE]
    frac = np.fmod(idx.astype(np.float64) / CYCLE, 1.0)
    if shape == 1:
        u = 4.0 * frac
        return np.where(u <= 1.0, u, np.where(u <= 3.0, 2.0 - u, u - 4.0))
    if shape == 2:
        return np.where(frac <= 0.5, 1.0, -1.0)
    if shape == 3:
        return 2.0 * frac - 1.0
    return np.zeros(idx.shape)


def phase_func(shape, x):
    """The phase function of a shape, x in radians; the sine is the C library's."""
    two_pi = 2.0 * math.pi
    if shape == 0:
        return _libm_sin(x)
    r = np.fmod(x, two_pi)
    if shape == 1:
        u = r / (math.pi / 2.0)
        return np.where(u <= 1.0, u, np.where(u <= 3.0, 2.0 - u, u - 4.0))
    if shape == 2:
        return np.where(r <= math.pi, 1.0, -1.0)
    if shape == 3:
        return r / math.pi - 1.0
    return np.zeros(x.shape)


def _libm_sin(x):
    # numpy's own sine may differ from the C library's in the last bit.
    return np.frompyfunc(math.sin, 1, 1)(x).astype(np.float64)


def to_codes(y, d):
    """trunc(mid + ampl * y) as 16-bit codes (a negative value wraps as the writer's)."""
    v = np.trunc(d["dac_mid"] + d["dac_ampl"] * y)
    return v.astype(np.int64).astype(np.uint16)


def cw_codes(d):
    n = int(d["seg_len"])
    cycle = d["sclk"] / d["cw_freq"]
    delta = 2.0 * math.pi / cycle
    offset = 0.5 if cycle <= 2.5 else 0.0
    i = np.arange(n, dtype=np.float64)
    return to_codes(phase_func(int(d["cw_shape"]), (i + offset) * delta), d)


def am_codes(d):
    n = int(d["seg_len"])
    dep = d["depth"] / 100.0
    C = d["sclk"] / (d["cw_freq"] * d["cw_factor"])
    P = d["sclk"] / (d["mw_freq"] * d["mw_factor"])
    kc = CYCLE / C
    km = CYCLE / P
    i = np.arange(n, dtype=np.float64)
    m = index_func(int(d["mw_shape"]), np.trunc(km * np.fmod(i, P)))
    w = index_func(int(d["cw_shape"]), np.trunc(kc * np.fmod(i, C)))
    e = 1.0 + dep * (1.0 - m) / -2.0
    return np.trunc(d["dac_mid"] + (w * e) * d["dac_ampl"]).astype(np.int64).astype(np.uint16)


def fm_codes(d):
    n = int(d["seg_len"])
    P = d["seg_len"] / d["cycles"]
    Pi = int(P)
    C = P / max(int(d["n_cw"]), 1)
    D = P * d["dev"] / d["sclk"]
    dphi = P / C
    da = int(CYCLE * 65536.0 / P)
    k = np.arange(n) % Pi                      # point within the modulating cycle
    starts = np.flatnonzero(k == 0)
    a = (k.astype(np.uint64) * da) & 0xFFFFFFFF
    m = index_func(int(d["mw_shape"]), (a >> 16).astype(np.int64))
    S = np.empty(n)
    phi = np.empty(n)
    for s in range(len(starts)):               # one cumulative sum per modulating cycle
        lo = starts[s]
        hi = starts[s + 1] if s + 1 < len(starts) else n
        S[lo:hi] = np.cumsum(m[lo:hi])
        steps = np.full(hi - lo, dphi)
        steps[0] = 0.0
        phi[lo:hi] = np.cumsum(steps)
    u = np.fmod(phi + D * S, P) / P
    neg = u < 0.0
    u[neg] += 1.0
    u[neg & (u >= 1.0)] = 0.0
    w = index_func(int(d["cw_shape"]), np.trunc(CYCLE * u))
    return np.trunc(d["dac_ampl"] * w + d["dac_mid"]).astype(np.int64).astype(np.uint16)


def run_indices(d):
    """Carrier table indices of one frequency run (sweep and chirp) and its length."""
    n = int(d["seg_len"] // d["cycles"])
    up = int(d["direction"]) == 0
    f0 = d["start"] if up else d["stop"]
    f1 = d["stop"] if up else d["start"]
    steps = float(n - 1) if n > 1 else 1.0
    sclk = d["sclk"]
    if int(d["spacing"]) == 1:
        r = math.exp(math.log(f1 / f0) / steps)
        g = np.cumprod(np.concatenate([[f0], np.full(n - 1, r)]))
        p = np.concatenate([[0.0], np.cumsum(g[:-1] / sclk)])
        idx = np.trunc(CYCLE * (p - np.floor(p)))
    else:
        r = ((d["start"] + d["stop"]) / 2.0 - f0) / steps
        g = np.cumsum(np.concatenate([[f0], np.full(n - 1, r)]))
        cycle = sclk / g
        idx = np.trunc(CYCLE * np.fmod(np.arange(n, dtype=np.float64), cycle) / cycle)
    return idx, n


def sweep_codes(d):
    idx, n = run_indices(d)
    w = index_func(int(d["cw_shape"]), idx)
    codes = to_codes(w, d)
    return np.tile(codes, int(d["seg_len"]) // n)


def chirp_codes(d):
    idx, n = run_indices(d)
    w = index_func(int(d["cw_shape"]), idx)
    D = d["am_depth"]
    A = 0.5 * (100.0 - D) / (100.0 + D)
    rising = int(d["am_direct"]) == 0
    steps = float(n - 1) if n > 1 else 1.0
    if int(d["am_spacing"]) == 1:
        v0 = A if rising else 3.0 * A
        q = math.exp(math.log(3.0 if rising else 1.0 / 3.0) / steps)
        V = np.cumprod(np.concatenate([[v0], np.full(n - 1, q)]))
        H = 1.0 - 3.0 * A
    else:
        v0 = -A if rising else A
        q = (2.0 * A if rising else -2.0 * A) / steps
        V = np.cumsum(np.concatenate([[v0], np.full(n - 1, q)]))
        H = 1.0 - A
    y = d["dac_ampl"] * w * (V + H)
    return np.trunc(d["dac_mid"] + y).astype(np.int64).astype(np.uint16)


CODERS = {"cw": cw_codes, "am": am_codes, "fm": fm_codes, "sweep": sweep_codes, "chirp": chirp_codes}


def codes(d):
    return CODERS[d["kind"]](d)
