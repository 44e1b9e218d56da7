#!/usr/bin/env python3
"""Independent check of the I/Q engine's designs.

Runs the dump program (arb_wavgen_iq_dump), which builds designs of the symbol-per-segment
and all-in-one-segment layouts for every symbol map and designs through the layout
selection (the N-symbols-per-segment layout among them), in both modes with the carrier off
and on, and plays the I and Q scripts, then checks the played streams against a model worked out
here from the symbol list and the maps' tables alone:

- the symbol list is mapped here: fixed PSK maps through their level tables, square QAM
  through its bit rule (I level = the odd bits of each pair, Q level = their XOR with the
  even bits, levels (D - 2i) a / D), the generic map from its points; offset QPSK as
  (intermediate point, symbol) pairs from the move table; pi/4-DQPSK as the 8PSK point
  reached by steps of 45, 135, 225 and 315 degrees;
- the played stream is the mapped list repeated nDups times, symbolLen samples a symbol;
- every sample is trunc(mid + maxAmpl (l / ref) w(m)) within one code: l the level of
  its symbol slot on the axis, ref the largest level of the map, w = 1 without a carrier,
  sin(2 pi m / c) on I and cos(2 pi m / c) on Q, m counted from the segment's start;
- decoding: per list position a least-squares fit of the I and Q amplitudes over all its
  samples (all copies) and the nearest point of the constellation give back the list,
  wherever the carrier makes both amplitudes observable (always without a carrier).
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

A = 0.7071067811865476

# Fixed maps: level table and (I id, Q id) per symbol.
FIXED = {
    "bpsk": ([0.0, 1.0, -1.0], [(1, 0), (2, 0)]),
    "qpsk": ([A, -A], [(0, 0), (1, 0), (1, 1), (0, 1)]),
    "8psk": ([0.0, 1.0, -1.0, A, -A], [(1, 0), (3, 3), (0, 1), (4, 3), (2, 0), (4, 4), (0, 2), (3, 4)]),
    "16psk": ([0.0, 1.0, -1.0, A, -A, math.cos(math.pi / 8), -math.cos(math.pi / 8), math.sin(math.pi / 8),
               math.sin(-math.pi / 8)],
              [(1, 0), (5, 7), (3, 3), (7, 5), (0, 1), (8, 5), (4, 3), (6, 7), (2, 0), (6, 8), (4, 4), (8, 6),
               (0, 2), (7, 6), (3, 4), (5, 8)]),
}
MOV_TBL = [[0, 1, 1, 3], [0, 1, 2, 0], [3, 1, 2, 3], [0, 2, 2, 3]]
PI4_STEPS = [1, 3, 5, 7]
GENERIC = [(1.0, 10.0), (0.5, 100.0), (0.8, 200.0), (0.3, 300.0), (1.0, 135.0), (0.6, 45.0)]


def qam(n):
    """Points (I, Q) of square N-QAM by the bit rule."""
    side = {16: 4, 64: 8, 256: 16}[n]
    bits = {16: 4, 64: 6, 256: 8}[n]
    d = side - 1.0
    levels = [((d - 2 * i) * A) / d for i in range(side)]
    pts = []
    for s in range(n):
        first = second = 0
        for k in range((bits + 1) // 2):
            b0, b1 = (s >> (2 * k)) & 1, (s >> (2 * k + 1)) & 1
            first |= b1 << k
            second |= (b0 ^ b1) << k
        pts.append((levels[second], levels[first]))
    return pts, levels


def generic(points=None):
    """Points (I, Q) of a generic map from its (magnitude, degrees) points (GENERIC when
    none are given), scaled by the largest magnitude."""
    points = points or GENERIC
    ref = max(m for m, _ in points)
    pts = []
    for m, arg in points:
        arg = arg + math.floor(arg / 360.0) * -360.0
        mag = m / ref
        pts.append((mag * math.cos((arg * math.pi) / 180), mag * math.sin((arg * math.pi) / 180)))
    levels = [v for p in pts for v in p]
    return pts, levels


def constellation(name, points=None):
    """(points (I, Q) per point id, reference level) of a map; `points` are a generic map's
    own (magnitude, degrees) points."""
    if name in ("oqpsk",):
        name = "qpsk"
    if name == "pi4dqpsk":
        name = "8psk"
    if name in FIXED:
        levels, ids = FIXED[name]
        return [(levels[i], levels[q]) for i, q in ids], max(abs(v) for v in levels)
    if name.endswith("qam"):
        pts, levels = qam(int(name[:-3]))
    else:
        pts, levels = generic(points)
    return pts, max(abs(v) for v in levels)


def mapped_points(name, symbols):
    """Point id of every entry of the mapped list."""
    if name == "oqpsk":
        out = []
        prev = symbols[0] & 3
        for s in symbols:
            cur = s & 3
            out += [MOV_TBL[prev][cur], cur]
            prev = cur
        return out
    if name == "pi4dqpsk":
        out, state = [], 0
        for s in symbols:
            state = (state + PI4_STEPS[s & 3]) & 7
            out.append(state)
        return out
    return list(symbols)


def segment_phase(runs, total):
    """m (sample index within its segment) of every played sample."""
    m = np.empty(total, dtype=np.int64)
    pos = 0
    for length, repeats in runs:
        block = np.tile(np.arange(length, dtype=np.int64), repeats)
        m[pos:pos + block.size] = block
        pos += block.size
    if pos != total:
        raise ValueError("the lines play %d samples, the stream has %d" % (pos, total))
    return m


def check(meta, streams):
    faults = []
    pts, ref = constellation(meta["map"], meta.get("points"))
    ids = mapped_points(meta["map"], meta["symbols"])
    n, sl, c, dups = len(ids), meta["symbolLen"], meta["cwCycleLen"], meta["nDups"]
    if n != meta["listLength"]:
        faults.append("mapped list of %d entries, the design has %d" % (n, meta["listLength"]))
        return faults, 0, 0
    total = n * dups * sl
    mid, full = float(meta["mid"]), float(meta["maxAmpl"])
    pos = (np.arange(total) // sl) % n  # list position of every sample
    level = np.array([[p[0] for p in pts], [p[1] for p in pts]])[:, np.array(ids)]
    fits = {}
    worst = 0
    for axis, key in ((0, "runsI"), (1, "runsQ")):
        s = streams[axis].astype(np.int64)
        if s.size != total:
            faults.append("axis %d plays %d samples, not %d" % (axis, s.size, total))
            return faults, 0, 0
        m = segment_phase(meta[key], total)
        if c == 1:
            w = np.ones(total)
        else:
            w = np.sin(2 * np.pi * m / c + (np.pi / 2 if axis == 1 else 0.0))
        expect = np.trunc(mid + full * (level[axis][pos] / ref) * w)
        dev = np.abs(s - expect)
        worst = max(worst, int(dev.max()))
        if dev.max() > 1:
            k = int(np.argmax(dev))
            faults.append("axis %d sample %d is %d, the model gives %d" % (axis, k, s[k], expect[k]))
        # Least-squares amplitude per list position over all its samples.
        x = s - mid
        num = np.bincount(pos, weights=x * w, minlength=n)
        den = np.bincount(pos, weights=w * w, minlength=n)
        fits[axis] = (num, den)
    decoded = 0
    pts_arr = np.array(pts)
    for p in range(n):
        (ni, di), (nq, dq) = (fits[0][0][p], fits[0][1][p]), (fits[1][0][p], fits[1][1][p])
        if di < 0.5 or dq < 0.5:
            continue  # the carrier leaves an amplitude unobservable here
        a = np.array([ni / di, nq / dq]) / full * ref
        best = int(np.argmin(((pts_arr - a) ** 2).sum(axis=1)))
        if pts[best] != pts[ids[p]]:
            faults.append("list position %d decodes to point %d, not %d" % (p, best, ids[p]))
        decoded += 1
    if c == 1 and decoded != n:
        faults.append("only %d of %d positions decoded without a carrier" % (decoded, n))
    return faults, decoded, worst


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, help="the arb_wavgen_iq_dump program")
    args = ap.parse_args()
    passed = failed = 0
    seen = set()
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.dump, tmp], check=True)
        names = sorted(f[:-5] for f in os.listdir(tmp) if f.endswith(".json"))
        for name in names:
            with open(os.path.join(tmp, name + ".json")) as f:
                meta = json.load(f)
            streams = [np.fromfile(os.path.join(tmp, name + ext), dtype="<u2") for ext in (".i.u16", ".q.u16")]
            faults, decoded, worst = check(meta, streams)
            seen.add((meta["layout"], meta["compatible"], meta["cwCycleLen"] > 1))
            print("%-6s %-8s %s%s cycle %-6d symbol %-6d x%-5d %s: %d of %d decoded, max sample error %d"
                  % (name, meta["map"], meta["layout"], "c" if meta["compatible"] else "p", meta["cwCycleLen"],
                     meta["symbolLen"], meta["nDups"], "ok" if not faults else "FAILED", decoded,
                     meta["listLength"], worst))
            for f in faults[:8]:
                print("    " + f)
            if faults:
                failed += 1
            else:
                passed += 1
    missing = {(l, c, cw) for l in "ABC" for c in (False, True) for cw in (False, True)} - seen
    if missing:
        print("not covered (layout, compatible, carrier): %s" % sorted(missing))
        failed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
