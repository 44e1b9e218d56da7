#!/usr/bin/env python3
"""Independent check of the amplitude/phase hop engine's keyed and hop-table designs.

Runs the dump program (arb_wavgen_aphop_dump), which builds PSK and ASK designs and plays
them as a unit writes them, then checks each played stream against a model worked out
here from the design's inputs and the script's figures alone:

- sections: one per symbol, dwell time 1 / baud (or one per hop-table row with its own
  amplitude and dwell time) stretched by the script's factor, the list laid out nDups times (in blocks when the script was padded to the fewest lines);
- slices: consecutive equal symbols merge; the first slice covers floor(d x sclk)
  samples, every later one ends by the end rule (x = end time x sclk; the sample before
  x when x is whole, else floor(x)); the last slice reaches the end of the block;
- carrier: trunc(mid + maxAmpl x a x sin(2 pi n / cwLen + phi)): one carrier that runs
  from the block's first sample, every slice at its own phase phi against it (an
  amplitude-only hop goes on with the carrier, a phase hop shifts it by the difference of
  the phases, wherever in a cycle the slice starts); the block is whole carrier cycles, so
  the carrier goes on through its repetition.

Per slice a least-squares fit of a sin + b cos + c recovers amplitude and phase: the
amplitude within 2 codes, the phase within 2 / A rad + 0.0005 degrees (A in codes), the
phase skipped where the amplitude is near 0 and the fit skipped for very short slices.
Every sample is also compared with the model (at most one code apart: the argument of the
sine is rounded differently).
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np


def sections(meta):
    """(relative amplitude, phase in degrees, dwell time in s) of each section: one per
    symbol of a keyed list, or one per row of a hop table (kind "table": an amplitude and
    a dwell time per row)."""
    out = []
    if meta["kind"] == "table":
        ref = max(abs(v) for v in meta["values"]) or 1.0
        for v, t in zip(meta["values"], meta["dwells"]):
            out.append((abs(v) / ref, 180.0 if v < 0 else 0.0, t))
        return out
    v0, v1 = meta["values"]
    d = 1.0 / meta["baud"]
    if meta["kind"] == "psk":
        for s in meta["symbols"]:
            p = (v0, v1)[s & 1]
            out.append((1.0, p - 360.0 * math.floor(p / 360.0), d))
    else:
        ref = max(abs(v0), abs(v1))
        if ref == 0:
            ref = 1.0
        for s in meta["symbols"]:
            lvl = (v0, v1)[s & 1]
            out.append((abs(lvl) / ref, 180.0 if lvl < 0 else 0.0, d))
    return out


def layout(meta):
    """Slices of one laid-out block: list of dicts with start, length, a, phi, runStart."""
    secs = sections(meta)
    n = len(secs)
    copies = meta["laidOutCopies"]
    k = meta["nDups"] // copies
    assert meta["nDups"] % copies == 0, "padding is not a whole number of blocks"
    assert meta["length"] % k == 0, "played length is not a whole number of blocks"
    vlen = meta["length"] // k
    sclk = meta["sclk"]
    factor = meta["factor"]

    def end_rule(sl):
        x = (sl["tStart"] + sl["dur"]) * sclk
        e = math.floor(x)
        if x - e < 1e-10 and e > 0:
            e -= 1
        e = min(e, vlen - 1)
        e = max(e, sl["start"])
        sl["length"] = e - sl["start"] + 1

    a, phi, t = secs[0]
    d = t * factor
    cur = {"tStart": 0.0, "dur": d, "start": 0, "a": a, "phi": phi, "runStart": 0, "runPhi": phi}
    cur["length"] = min(math.floor(d * sclk), vlen)
    slices = []
    laid = 1
    for i in range(1, n * copies):
        if cur["start"] + cur["length"] >= vlen:
            break
        laid += 1
        a, phi, t = secs[i % n]
        d = t * factor
        if a == cur["a"] and phi == cur["phi"]:
            cur["dur"] += d
            end_rule(cur)
            continue
        slices.append(cur)
        nxt = {"tStart": cur["tStart"] + cur["dur"], "dur": d, "start": cur["start"] + cur["length"],
               "a": a, "phi": phi}
        nxt["runStart"], nxt["runPhi"] = 0, phi  # the one carrier of the block
        end_rule(nxt)
        cur = nxt
    if cur["start"] + cur["length"] < vlen:
        cur["length"] = vlen - cur["start"]
    slices.append(cur)
    return slices, vlen, k, laid, n * copies, secs[(n * copies - 1) % n][2] * factor * sclk


def check(meta, samples):
    faults = []
    slices, vlen, k, laid, total, nominal = layout(meta)
    cw = meta["cwLen"]
    mid = meta["mid"]
    amax = meta["maxAmpl"]
    if len(samples) != meta["length"] or meta["length"] != meta["dataLen"]:
        faults.append("played %d samples, data length %d" % (len(samples), meta["dataLen"]))
    if laid != total:
        faults.append("only %d of %d sections laid out: symbols lost at the end" % (laid, total))
    last = slices[-1]
    if last["length"] < 0.5 * nominal:
        faults.append("last slice of %d samples, its section lasts %.1f" % (last["length"], nominal))
    # A keyed object's design: every symbol lasts 1 / baud within the rate tolerance, and the
    # output amplitude asked for is the reference (larger) level.
    if "rateTol" in meta and abs(meta["factor"] - 1.0) > meta["rateTol"] / 100.0 + 1e-12:
        faults.append("symbols stretched by %.6f, beyond the rate tolerance of %g %%" % (meta["factor"], meta["rateTol"]))
    if "outMask" in meta:
        # Phase keying asks for the full amplitude; amplitude keying for its larger level.
        ref = 1.0 if meta["kind"] == "psk" else max(abs(v) for v in meta["values"])
        if meta["outMask"] != 1 or abs(meta["outAmpl"] - ref) > 1e-6 * max(ref, 1.0):
            faults.append("output settings mask %d amplitude %g, expected mask 1 amplitude %g"
                          % (meta["outMask"], meta["outAmpl"], ref))
    if vlen % cw != 0:
        faults.append("a block of %d samples is not whole carrier cycles of %d: its repetition breaks the carrier"
                      % (vlen, cw))
    if sum(s["length"] for s in slices) != vlen:
        faults.append("slices cover %d of %d samples" % (sum(s["length"] for s in slices), vlen))

    # The model of one block, then the k blocks.
    n = np.arange(vlen, dtype=np.float64)
    model = np.empty(vlen, dtype=np.int64)
    theta = np.empty(vlen, dtype=np.float64)
    for s in slices:
        idx = slice(s["start"], s["start"] + s["length"])
        th = 2 * np.pi * (n[idx] - s["runStart"]) / cw
        theta[idx] = th
        model[idx] = np.trunc(mid + amax * s["a"] * np.sin(th + math.radians(s["runPhi"]))).astype(np.int64)
    played = samples.astype(np.int64)
    worst = 0
    for b in range(k):
        blk = played[b * vlen:(b + 1) * vlen]
        worst = max(worst, int(np.max(np.abs(blk - model))))
    if worst > 1:
        faults.append("a sample differs from the model by %d codes" % worst)

    fitted = 0
    first = played[:vlen].astype(np.float64)
    for s in slices:
        if s["length"] < max(2 * cw, 16):
            continue
        idx = slice(s["start"], s["start"] + s["length"])
        th = theta[idx]
        m = np.column_stack([np.sin(th), np.cos(th), np.ones_like(th)])
        coef, *_ = np.linalg.lstsq(m, first[idx] - mid, rcond=None)
        amp = math.hypot(coef[0], coef[1])
        want = amax * s["a"]
        fitted += 1
        if abs(amp - want) > 2.0:
            faults.append("slice at %d: amplitude %.3f codes, expected %.3f" % (s["start"], amp, want))
            continue
        if want < 20:
            continue  # no phase to speak of
        ph = math.degrees(math.atan2(coef[1], coef[0]))
        diff = (ph - s["runPhi"] + 180.0) % 360.0 - 180.0
        tol = math.degrees(2.0 / amp) + 0.0005
        if abs(diff) > tol:
            faults.append("slice at %d: phase %.4f, expected %.4f (tolerance %.4f)" % (s["start"], ph, s["runPhi"], tol))
    return faults, len(slices), fitted, worst


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, help="a dump program writing keyed designs (arb_wavgen_aphop_dump)")
    ap.add_argument("--args", nargs="*", default=[], help="arguments of the dump program after the folder")
    args = ap.parse_args()
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.dump, tmp] + args.args, check=True)
        names = sorted(f[:-5] for f in os.listdir(tmp) if f.endswith(".json"))
        if not names:
            print("no design was dumped")
            return 1
        for name in names:
            with open(os.path.join(tmp, name + ".json")) as f:
                meta = json.load(f)
            samples = np.fromfile(os.path.join(tmp, name + ".u16"), dtype="<u2")
            faults, nslices, fitted, worst = check(meta, samples)
            state = "ok" if not faults else "FAILED"
            print("%-20s %s: cwLen %d, sclk %.6g, factor %.6f, nDups %d, %d slices (%d fitted), max sample error %d"
                  % (name, state, meta["cwLen"], meta["sclk"], meta["factor"], meta["nDups"], nslices, fitted, worst))
            for f in faults[:10]:
                print("    " + f)
            if faults:
                failed += 1
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
