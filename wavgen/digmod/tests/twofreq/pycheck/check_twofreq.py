#!/usr/bin/env python3
"""Independent check of the two-frequency segment search and the slice division.

Runs the dump program (arb_wavgen_twofreq_dump) and checks its results here:

Search results (a grid of frequency pairs with tolerances):
- the conflict code exactly for the invalid inputs (f1 < f2, f1 outside 10 kHz..1 GHz,
  f1 / f2 x the shortest carrier cycle above the longest segment);
- every stored result a usable segment (whole addresses, MinSegLen..MaxSegLen, the clock
  in range, the f1 cycle length in range);
- numpy builds both carriers at the achieved frequencies (clock / (A / C) and
  clock / (A / B)) over the A samples at the result's clock, and the FFT finds each at
  exactly bin C and bin B with nothing beyond rounding in any other bin: whole cycles;
- the errors |achieved / requested - 1| x 100, recomputed here, decide RES_OK (both
  within their tolerances) against RES_INACCURTE, and the reported ratios agree.

Divisions (random symbol lists mapped through the maps): the slices and the markers are
worked out here from the division rules and must agree exactly:
- a slice is a run of equal consecutive symbols of the repeated list; it ends at
  trunc(boundary), the next starts one sample later; the last ends at the buffer's end
  (a slice that reaches the end stops the division);
- the carrier offset at a slice's first sample is the point's phase advanced by the
  samples past the boundary, rounded to the nearest sample; a slice whose point has the
  same phase as the one before continues that carrier;
- a slice's first symbol is marked at its first sample, every further one at
  trunc(index x symbLen) + 1 while that lies within the slice.
"""
import argparse
import json
import math
import subprocess
import sys

import numpy as np

RES_OK = 0
RES_INACCURTE = 1
ERR_CONFLICT = 0x8000FFFF


def check_pair(p, c):
    faults = []
    f1, f2, rc = p["f1"], p["f2"], p["rc"]
    invalid = not (f1 >= f2 and 1e4 <= f1 <= 1e9 and (f1 / f2) * c["minCycle"] <= c["maxSegLen"])
    if (rc == ERR_CONFLICT) != invalid:
        faults.append("conflict code %#x for %s inputs" % (rc, "invalid" if invalid else "valid"))
    if rc not in (RES_OK, RES_INACCURTE):
        return faults, False
    sclk, A, B, C = p["sclk"], p["A"], p["B"], p["C"]
    if A % c["ppa"] or not c["minSegLen"] <= A <= c["maxSegLen"]:
        faults.append("segment length %d" % A)
    if not c["minSclk"] <= sclk <= c["maxSclk"]:
        faults.append("clock %r" % sclk)
    if not c["minCycle"] <= A / C <= c["maxCycle"]:
        faults.append("f1 cycle of %r samples" % (A / C))
    f1a = sclk / (A / C)
    f2a = sclk / (A / B)
    # Both carriers in one signal, f2 at half the amplitude: the spectrum must be the two
    # lines at bins C and B and nothing else.
    n = np.arange(A, dtype=np.float64)
    x = np.cos(2.0 * np.pi * f1a * n / sclk) + 0.5 * np.cos(2.0 * np.pi * f2a * n / sclk)
    spec = np.abs(np.fft.rfft(x))
    expect = np.zeros_like(spec)
    for amp, k in ((1.0, C), (0.5, B)):
        if k < len(expect):
            expect[k] += amp * (A if 2 * k == A else A / 2.0)
    dev = np.abs(spec - expect)
    worst = int(np.argmax(dev))
    if dev[worst] > 1e-6 * A:
        faults.append("spectrum differs by %.3g at bin %d (carriers expected at bins %d and %d only)"
                      % (dev[worst] / A, worst, C, B))
    r1, r2 = f1a / f1, f2a / f2
    if abs(r1 - p["ratio1"]) > 1e-12 or abs(r2 - p["ratio2"]) > 1e-12:
        faults.append("ratios %r %r, recomputed %r %r" % (p["ratio1"], p["ratio2"], r1, r2))
    within = abs(r1 - 1.0) * 100.0 <= p["tol1"] and abs(r2 - 1.0) * 100.0 <= p["tol2"]
    if (rc == RES_OK) != within:
        faults.append("code %d but errors %.3g %% / %.3g %% against %.3g / %.3g"
                      % (rc, abs(r1 - 1) * 100, abs(r2 - 1) * 100, p["tol1"], p["tol2"]))
    return faults, True


def normalize(a):
    return a - 360.0 * math.floor(a / 360.0)


def cw_offset(phase, cw_len):
    a = phase
    if a < 0 or a >= 360:
        a = normalize(a)
    return int(math.floor(cw_len * a / 360.0 + 0.5)) % cw_len


def divide(d):
    phases, syms = d["phases"], d["symbols"]
    cw_len, symb_len, vlen = d["cwLen"], d["symbLen"], d["vBuffLen"]
    n = len(syms)
    dup = n * d["repeats"]
    slices, markers = [], []

    def close(sl, k, last):
        f = k - sl[1]
        markers.append([f, sl[3]])
        for j in range(1, sl[1]):
            pos = math.trunc((f + j) * symb_len) + 1
            if pos > last:
                break
            markers.append([f + j, pos])
        sl[4] = last
        slices.append(list(sl))
        return last == vlen - 1

    s0 = syms[0]
    cur = [s0, 1, phases[s0], 0, 0, cw_offset(phases[s0], cw_len)]
    for k in range(1, dup):
        s = syms[k % n]
        if s == cur[0]:
            cur[1] += 1
            continue
        x = k * symb_len
        last = min(math.trunc(x), vlen - 1)
        if close(cur, k, last):
            return slices, markers
        prev = cur
        first = last + 1
        if phases[s] == phases[prev[0]]:
            phase = normalize(prev[2] + prev[1] * symb_len * 360.0 / cw_len)
            off = (prev[5] + first - prev[3]) % cw_len
        else:
            phase = phases[s]
            off = cw_offset(normalize(phase + (first - x) * 360.0 / cw_len), cw_len)
        cur = [s, 1, phase, first, 0, off]
    close(cur, dup, vlen - 1)
    return slices, markers


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, help="the arb_wavgen_twofreq_dump program")
    args = ap.parse_args()
    data = json.loads(subprocess.run([args.dump], check=True, capture_output=True, text=True).stdout)
    failed = 0
    for group in data["groups"]:
        consts = group["consts"]
        stored = 0
        by_strategy = {}
        for p in group["pairs"]:
            faults, ok = check_pair(p, consts)
            stored += ok
            by_strategy[p["strategy"]] = by_strategy.get(p["strategy"], 0) + 1
            if faults:
                failed += 1
                print("pair f1 %r f2 %r (strategy %d, code %#x) FAILED" % (p["f1"], p["f2"], p["strategy"], p["rc"]))
                for f in faults[:5]:
                    print("    " + f)
        print("longest segment %d: %d pairs, %d results checked by FFT, by strategy %s"
              % (consts["maxSegLen"], len(group["pairs"]), stored, dict(sorted(by_strategy.items()))))
    nslices = 0
    for i, d in enumerate(data["slices"]):
        slices, markers = divide(d)
        nslices += len(slices)
        faults = []
        if slices != d["slices"]:
            diff = next((k for k, (a, b) in enumerate(zip(slices, d["slices"])) if a != b), min(len(slices), len(d["slices"])))
            faults.append("slice %d: expected %s, got %s (of %d / %d)"
                          % (diff, slices[diff:diff + 1], d["slices"][diff:diff + 1], len(slices), len(d["slices"])))
        if markers != d["markers"]:
            diff = next((k for k, (a, b) in enumerate(zip(markers, d["markers"])) if a != b), min(len(markers), len(d["markers"])))
            faults.append("marker %d: expected %s, got %s" % (diff, markers[diff:diff + 1], d["markers"][diff:diff + 1]))
        if faults:
            failed += 1
            print("division %d (%d symbols x %d, symbLen %r, cwLen %d) FAILED"
                  % (i, len(d["symbols"]), d["repeats"], d["symbLen"], d["cwLen"]))
            for f in faults:
                print("    " + f)
    print("%d divisions, %d slices checked" % (len(data["slices"]), nslices))
    print("FAILED: %d" % failed if failed else "all passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
