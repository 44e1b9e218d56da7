#!/usr/bin/env python3
"""Independent check of the analog modulation waves.

Runs the dump program (arb_wavgen_analog_dump), which designs bare carriers, AM, FM,
sweeps and chirps and plays them as a unit writes them, and checks the played samples
(y = (code - 2047) / 2047) with numpy and scipy:

- every design's codes equal the numpy transcription of the writers (analog_codes.py);
- bare carrier: the spectrum's peak lies exactly at the carrier (Sclk / L); a 1 GHz
  carrier alternates full scale; triangle, square and ramp follow scipy.signal's
  shapes except at the jump samples;
- AM spectra (one modulating cycle per segment): sideband / carrier = (d/4) / (1 - d/2)
  within 0.1 dB; at 200 % the carrier lies 40 dB below the sidebands;
- FM at the first Bessel null: the carrier 40 dB below the unmodulated carrier,
  sidebands 1 to 4 at |J_n(beta)| within 0.005;
- AM envelope (analytic signal) from 1 - d to 1 with the period 1 / ActMwFreq and the
  carrier ActCwFreq; FM instantaneous frequency ActCwFreq + dev m(t);
- sweeps and chirps: the instantaneous frequency follows the linear or geometric law
  within 0.5 % of the span, the marker lies within 0.1 % of the run of where the measured
  law reaches the marked frequency, and the chirp envelope runs from 2D / (100 + D) to 1.
"""
import argparse
import glob
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal, special

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench"))
import analog_codes  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def load(directory):
    designs = {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        with open(path) as f:
            d = json.load(f)
        d["codes"] = np.fromfile(path[:-5] + ".u16", dtype="<u2")
        d["y"] = (d["codes"].astype(np.float64) - d["dac_mid"]) / d["dac_ampl"]
        designs[d["name"]] = d
    return designs


def amplitude_spectrum(y):
    """Single-sided amplitude per bin (a full-scale sine gives 1)."""
    return np.abs(np.fft.rfft(y)) * 2.0 / len(y)


def analytic(y, copies=3):
    """The analytic signal of the middle copy of a looped segment."""
    n = len(y)
    z = signal.hilbert(np.tile(y, copies))
    return z[n:2 * n]


def inst_freq(z, sclk, half):
    """Instantaneous frequency by a central difference of the phase over 2 * half points."""
    ph = np.unwrap(np.angle(z))
    f = np.full(len(z), np.nan)
    f[half:-half] = (ph[2 * half:] - ph[:-2 * half]) / (2 * half) * sclk / (2 * math.pi)
    return f


def smooth(x, half):
    k = np.ones(2 * half + 1) / (2 * half + 1)
    return np.convolve(x, k, mode="same")


def check_codes(ds):
    for name, d in ds.items():
        model = analog_codes.codes(d)
        same = len(model) == len(d["codes"]) and np.array_equal(model, d["codes"])
        if not same and len(model) == len(d["codes"]):
            bad = np.flatnonzero(model != d["codes"])
            print(f"{name}: {len(bad)} codes differ, first at {bad[0]}: {d['codes'][bad[0]]} vs {model[bad[0]]}")
        check(same, f"{name}: the writer's codes equal the numpy model")
        check(int(d["codes"].max()) <= 4094, f"{name}: codes within the DAC range")


def check_cw(ds):
    for name in ("cw_sine", "cw_30mhz", "cw_odd", "cw_1ghz"):
        d = ds[name]
        spec = amplitude_spectrum(d["y"])
        peak = int(np.argmax(spec[1:])) + 1
        check(abs(peak * d["sclk"] / d["seg_len"] - d["cw_freq"]) <= 1e-6 * d["cw_freq"],
              f"{name}: spectral peak at the carrier ({peak * d['sclk'] / d['seg_len']} vs {d['cw_freq']})")
        L = d["sclk"] / d["cw_freq"]
        check(abs(L - round(L)) < 1e-9 and d["seg_len"] % round(L) == 0, f"{name}: whole carrier cycles")
    c = ds["cw_1ghz"]["codes"]
    check(bool(np.all(c[0::2] == 4094) and np.all(c[1::2] == 0)), "cw_1ghz: samples alternate full scale")
    for name, shape in (("cw_triangle", 1), ("cw_square", 2), ("cw_ramp", 3)):
        d = ds[name]
        x = np.arange(d["seg_len"]) * (2 * math.pi * d["cw_freq"] / d["sclk"])
        if shape == 1:
            ref = signal.sawtooth(x + math.pi / 2, 0.5)
        elif shape == 2:
            ref = signal.square(x)
        else:
            ref = signal.sawtooth(x)
        err = np.abs(d["y"] - ref)
        jumps = np.zeros(len(x), dtype=bool)
        if shape in (2, 3):
            ph = np.fmod(x, 2 * math.pi)
            jumps = (np.abs(ph - math.pi) < 1e-6) | (ph < 1e-6) | (np.abs(ph - 2 * math.pi) < 1e-6)
        check(float(err[~jumps].max()) <= 1.5 / 2047, f"{name}: follows the textbook shape ({err[~jumps].max():.2e})")


def check_am(ds):
    for name, dep in (("am_d30", 0.3), ("am_d50", 0.5), ("am_d100", 1.0), ("am_d200", 2.0)):
        d = ds[name]
        check(d["seg_len"] == 102400 and abs(d["sclk"] - 102.4e6) < 1, f"{name}: n = 128 at 102.4 MHz")
        spec = amplitude_spectrum(d["y"])
        kc = int(round(d["cw_freq"] * d["seg_len"] / d["sclk"]))
        km = int(round(d["act_mw"] * d["seg_len"] / d["sclk"]))
        car, lo, hi = spec[kc], spec[kc - km], spec[kc + km]
        if dep < 2.0:
            want = 20 * math.log10((dep / 4) / (1 - dep / 2))
            for side, v in (("lower", lo), ("upper", hi)):
                got = 20 * math.log10(v / car)
                check(abs(got - want) <= 0.1, f"{name}: {side} sideband / carrier {got:.3f} dB, expected {want:.3f}")
        else:
            check(20 * math.log10(min(lo, hi) / car) >= 40, f"{name}: carrier 40 dB below the sidebands")
    for name in ("am_default", "am_10m_100k"):
        d = ds[name]
        dep = d["depth"] / 100.0
        z = analytic(d["y"])
        env = np.abs(z)
        cut = len(env) // 50
        e = smooth(env, int(d["sclk"] / d["act_cw"]))[cut:-cut]
        check(abs(e.max() - 1.0) < 0.01 and abs(e.min() - (1 - dep)) < 0.01,
              f"{name}: envelope from {1 - dep} to 1 ({e.min():.4f} .. {e.max():.4f})")
        envspec = np.abs(np.fft.rfft(np.tile(env - env.mean(), 4)))
        fmod = np.argmax(envspec[1:]) + 1
        fmod_hz = fmod * d["sclk"] / (4 * len(env))
        check(abs(fmod_hz - d["act_mw"]) <= 1e-6 * d["act_mw"],
              f"{name}: envelope period 1 / ActMwFreq ({fmod_hz} vs {d['act_mw']})")
        fi = inst_freq(z, d["sclk"], int(d["sclk"] / d["act_cw"]) * 4)
        med = np.nanmedian(fi)
        check(abs(med - d["act_cw"]) <= 1e-3 * d["act_cw"], f"{name}: carrier at ActCwFreq ({med} vs {d['act_cw']})")


def check_fm(ds):
    d = ds["fm_bessel"]
    beta = d["dev"] / d["act_mw"]
    spec = amplitude_spectrum(d["y"])
    kc = int(round(d["act_cw"] * d["seg_len"] / d["sclk"]))
    km = int(round(d["act_mw"] * d["seg_len"] / d["sclk"]))
    check(20 * math.log10(spec[kc] / 1.0) <= -40, f"fm_bessel: carrier line {20 * math.log10(spec[kc]):.1f} dB")
    for n in range(1, 5):
        for k in (kc - n * km, kc + n * km):
            check(abs(spec[k] - abs(special.jv(n, beta))) <= 0.005,
                  f"fm_bessel: sideband {n} at {spec[k]:.4f}, J_{n}(beta) = {abs(special.jv(n, beta)):.4f}")
    for name in ("fm_sine", "fm_ramp", "fm_1_99mhz", "fm_ramp_tri"):
        d = ds[name]
        n = d["seg_len"]
        P = n / d["cycles"]
        j = np.arange(n)
        m = analog_codes.index_func(int(d["mw_shape"]), (((j % int(P)) * int(8192 * 65536 / P)) >> 16))
        model = d["act_cw"] + d["dev"] * m
        z = analytic(d["y"])
        half = max(int(4 * d["sclk"] / d["act_cw"]), 64)
        fi = inst_freq(z, d["sclk"], half)
        ref = smooth(np.tile(model, 3), half)[n:2 * n]
        sel = ~np.isnan(fi)
        sel[: n // 100] = False
        sel[-n // 100:] = False
        if d["mw_shape"] == 3:  # leave out the ramp's jump at the cycle boundary
            sel &= np.abs(np.fmod(j, P) - P / 2) < 0.45 * P
        err = np.abs(fi - ref)[sel].max()
        check(err <= 0.02 * d["dev"] + 0.002 * d["act_cw"],
              f"{name}: instantaneous frequency ActCwFreq + dev m(t) (max error {err:.0f} Hz, dev {d['dev']:.0f})")
    d = ds["fm_1_99mhz"]
    check(abs(d["act_cw"] - 2e6) < 1e-3, f"fm_1_99mhz: the carrier played is 2 MHz ({d['act_cw']})")


def check_runs(ds):
    for name, d in ds.items():
        if d["kind"] not in ("sweep", "chirp"):
            continue
        n = d["seg_len"]
        up = int(d["direction"]) == 0
        f0, f1 = (d["start"], d["stop"]) if up else (d["stop"], d["start"])
        k = np.arange(n)
        if int(d["spacing"]) == 1:
            law = f0 * (f1 / f0) ** (k / (n - 1))
        else:
            law = f0 + (f1 - f0) * k / (n - 1)
        z = analytic(d["y"])
        half = max(int(3 * d["sclk"] / min(f0, f1)), 32)
        fi = inst_freq(z, d["sclk"], half)
        ref = smooth(law, half)
        cut = n // 100
        # Where a chirp's envelope comes near 0 the phase carries no frequency.
        sel = np.zeros(n, dtype=bool)
        sel[cut:-cut] = True
        sel &= smooth(np.abs(z), half) > 0.1
        err = np.abs(fi - ref)[sel].max()
        span = abs(f1 - f0)
        check(err <= 0.005 * span, f"{name}: frequency follows the law within 0.5 % of the span ({err / span:.4%})")
        # Where the measured frequency reaches the marked frequency: a line fitted around it.
        marked = d["marked"]
        guess = int(np.argmin(np.abs(law - marked)))
        lo, hi = max(cut, guess - n // 50), min(n - cut, guess + n // 50)
        sl = np.polyfit(k[lo:hi], fi[lo:hi], 1)
        cross = (marked - sl[1]) / sl[0]
        check(abs(cross - d["marker"]) <= 0.001 * n,
              f"{name}: marker at {d['marker']:.0f}, measured law reaches {marked} at {cross:.1f}")
        if d["kind"] == "chirp":
            D = d["am_depth"]
            lo_env = 2 * D / (100 + D)
            env = smooth(np.abs(z), half)
            A = 0.5 * (100 - D) / (100 + D)
            rising = int(d["am_direct"]) == 0
            if int(d["am_spacing"]) == 1:
                V = (A * 3.0 ** (k / (n - 1))) if rising else (3 * A * (1 / 3.0) ** (k / (n - 1)))
                want = V + 1 - 3 * A
            else:
                V = (-A + 2 * A * k / (n - 1)) if rising else (A - 2 * A * k / (n - 1))
                want = V + 1 - A
            e = np.abs(env - want)[cut:-cut].max()
            check(e <= 0.02, f"{name}: envelope law (max error {e:.4f})")
            check(abs(want.min() - lo_env) < 1e-9 and abs(want.max() - 1) < 1e-9, f"{name}: envelope from {lo_env} to 1")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, help="the arb_wavgen_analog_dump program")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.dump, tmp], check=True, stdout=subprocess.DEVNULL)
        ds = load(tmp)
    check_codes(ds)
    check_cw(ds)
    check_am(ds)
    check_fm(ds)
    check_runs(ds)
    print(f"{len(ds)} designs checked")
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
