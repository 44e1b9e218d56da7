#!/usr/bin/env python3
"""Independent check of the frequency hop engine's designs.

Runs the dump program (arb_wavgen_fhop_dump), which builds a 2-FSK symbol stream and an
8-entry hop table and plays them as a unit writes them, then finds the hops in the
played samples with nothing but the design's inputs and the script's clock and pass
count:

- the hop list: the table's entries with a dwell time above 0, in table order, repeated
  for every pass; consecutive entries of one frequency play as one hop;
- the hop frequency: the frequency whose least-squares sinusoid (a sin + b cos + c, the
  frequency by scipy's bounded minimisation) fits the samples best, over windows of a few
  whole cycles inside the hop, the median over the windows, so that a phase jump of a
  repeated chunk does not move it; it must lie within the frequency tolerance of the
  entry's 1 Hz frequency (hops of fewer than 8 cycles are not measured; the loop-closing
  cycle at the end of a pass is left out);
- the hop boundaries: near the place the dwell times give, the split at which a sinusoid
  of the hop before (a sin + b cos + c by least squares) and one of the hop after explain
  the samples best; every hop then lasts its dwell time x g with g in
  [max(1 - tol, 0.5), 1 + tol] (tol the dwell-time tolerance), within a sample;
- the seam: the carrier of the hop before, continued to the boundary, and the carrier of
  the hop after differ by at most half a phase step of the new carrier plus what one
  sample of the two frequencies makes (the boundary lies between two samples).

It also clusters random candidate clocks with its own transcription of the k-means rules
(exact fractions for the initial means, numpy for the distances, the library's continued
fractions for the means) and compares means and clusters with the engine's, exactly.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np
from scipy.optimize import minimize_scalar

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from ratio_approx import U32_MAX, U64_MAX, ratio_approx  # noqa: E402


def hop_list(meta):
    """[(frequency, dwell time, last of a pass)] over all passes, equal neighbours merged."""
    entries = [t for t in meta["times"] if t > 0]
    freqs = meta["ifreqs"]
    assert len(entries) == len(freqs)
    hops = []
    for p in range(meta["n_dups"]):
        for i, (f, t) in enumerate(zip(freqs, entries)):
            last = i == len(freqs) - 1
            if hops and hops[-1][0] == f:
                hops[-1] = (f, hops[-1][1] + t, last)
            else:
                hops.append((f, t, last))
    return hops


def fit(y, n0, n1, f, sclk):
    """a, b, c of a sin(w n) + b cos(w n) + c over samples n0..n1-1 (absolute n)."""
    n = np.arange(n0, n1, dtype=np.float64)
    w = 2 * math.pi * f / sclk
    A = np.stack([np.sin(w * n), np.cos(w * n), np.ones_like(n)], axis=1)
    coef, *_ = np.linalg.lstsq(A, y[n0:n1], rcond=None)
    return coef


def fit_frequency(y, n0, n1, f, span, sclk):
    """The frequency within f -/+ span whose least-squares sinusoid fits samples n0..n1-1 best."""
    def resid(fr):
        c = fit(y, n0, n1, fr, sclk)
        return float(np.sum((y[n0:n1] - model(c, n0, n1, fr, sclk)) ** 2))
    return minimize_scalar(resid, bounds=(f - span, f + span), method="bounded", options={"xatol": f * 1e-10}).x


def model(coef, n0, n1, f, sclk):
    n = np.arange(n0, n1, dtype=np.float64)
    w = 2 * math.pi * f / sclk
    return coef[0] * np.sin(w * n) + coef[1] * np.cos(w * n) + coef[2]


def phase_at(coef, n, f, sclk):
    """Carrier phase in degrees of a sin(w n) + b cos(w n) at sample n (as sin(w n + phi))."""
    w = 2 * math.pi * f / sclk
    phi = math.atan2(coef[1], coef[0])
    return math.degrees(w * n + phi) % 360.0


def angle_dist(a, b):
    d = abs(a - b) % 360.0
    return min(d, 360.0 - d)


def check(meta, x, min_cycles=8):
    errors = []
    name = meta["name"]
    sclk = meta["sclk"]
    y = (x.astype(np.float64) - 2047.0) / 2047.0
    total = len(y)
    if total != meta["data_len"]:
        errors.append(f"{name}: {total} samples played, the script says {meta['data_len']}")
    hops = hop_list(meta)
    dur = np.array([t for _, t, _ in hops])
    scale = total / (dur.sum() * sclk)
    tol_t = meta["time_tol"] / 100.0
    lo, hi = max(1.0 - tol_t, 0.5), 1.0 + tol_t
    if not (lo - 1e-9 <= scale <= hi + 1e-9):
        errors.append(f"{name}: overall time factor {scale} outside [{lo}, {hi}]")
    expected = np.concatenate([[0.0], np.cumsum(dur) * sclk * scale])

    # Frequencies from the phase slope inside each hop.
    est = []
    for k, (f, t, last) in enumerate(hops):
        cw = sclk / f
        s, e = expected[k], expected[k + 1]
        # Away from the edges by half a cycle and 64 samples (an eighth of a short hop).
        m = max(0.5 * cw, min(64, (e - s) / 8)) + 16
        a, b = int(s + m), int(e - m - (2 * cw if last else 0))
        if b - a < max(min_cycles * cw, 64):
            est.append(None)
            continue
        # The frequency whose least-squares sinusoid fits best, over windows of a few whole
        # cycles, the median over the windows: a window with a repeated chunk's phase jump
        # does not move it. Few cycles: one window over the whole inside.
        span = max(2.0 * meta["freq_tol"] / 100.0, 1e-3) * f
        win = int(round(max(4, math.ceil(256 / cw)) * cw))
        starts = np.arange(a, b - win, win)
        if len(starts) < 3:
            starts, win = np.array([a]), b - a
        elif len(starts) > 32:
            starts = starts[np.linspace(0, len(starts) - 1, 32).astype(int)]
        fe = float(np.median([fit_frequency(y, int(s0), int(s0) + win, f, span, sclk) for s0 in starts]))
        est.append(fe)
        dev = abs(fe / f - 1.0) * 100.0
        if dev > meta["freq_tol"] + 0.01:
            errors.append(f"{name}: hop {k} plays {fe:.3f} Hz for {f} Hz ({dev:.4f} %)")
        # The hop is the table's entry and no other one.
        nearest = min(set(meta["ifreqs"]), key=lambda g: abs(math.log(fe / g)))
        if nearest != f:
            errors.append(f"{name}: hop {k} plays {fe:.1f} Hz, nearest to {nearest} Hz, not {f} Hz")

    # Boundaries: the best split between the two hops' sinusoids.
    bounds = [0]
    checked = 0
    shift = 0.0
    for k in range(len(hops) - 1):
        fa, fb = est[k] or hops[k][0], est[k + 1] or hops[k + 1][0]
        cwa, cwb = sclk / fa, sclk / fb
        B = expected[k + 1]
        # The boundary lies within a fraction of a cycle of where the dwell times put it
        # (the dwell-time balance moves it by less than half a cycle in all).
        w = int(0.25 * max(cwa, cwb)) + 32
        La = int(min(2 * cwa, 20000, B - w - expected[k] - 16))
        Lb = int(min(2 * cwb, 20000, expected[k + 2] - B - w - 16))
        pass_end = hops[k][2]
        if La < min(cwa, 400) or Lb < min(cwb, 400) or pass_end or est[k] is None or est[k + 1] is None:
            bounds.append(None)
            continue
        ca = fit(y, int(B - w - La), int(B - w), fa, sclk)
        cb = fit(y, int(B + w), int(B + w + Lb), fb, sclk)
        n0, n1 = int(B - w), int(B + w)
        ea = (y[n0:n1] - model(ca, n0, n1, fa, sclk)) ** 2
        eb = (y[n0:n1] - model(cb, n0, n1, fb, sclk)) ** 2
        cost = np.concatenate([[0.0], np.cumsum(ea)]) + np.concatenate([np.cumsum(eb[::-1])[::-1], [0.0]])
        j = int(np.argmin(cost))
        b = n0 + j
        rms = math.sqrt(cost[j] / (n1 - n0))
        if rms > 0.01:
            errors.append(f"{name}: boundary {k + 1} near {B:.1f}: the two carriers leave rms {rms:.4f}")
        bounds.append(b)
        checked += 1
        shift = max(shift, abs(b - B))
        # Seam: the carrier before, continued to the boundary, against the carrier after.
        jump = angle_dist(phase_at(ca, b, fa, sclk), phase_at(cb, b, fb, sclk))
        limit = 180.0 / cwb + 360.0 * abs(1.0 / cwb - 1.0 / cwa) + 1.0
        if jump > limit:
            errors.append(f"{name}: seam at {b}: phase jump {jump:.3f} > {limit:.3f} degrees")
    bounds.append(total)

    durations = 0
    for k, (f, t, _) in enumerate(hops):
        if bounds[k] is None or bounds[k + 1] is None:
            continue
        n = bounds[k + 1] - bounds[k]
        dmin, dmax = t * sclk * lo - 1.0 - 1e-6, t * sclk * hi + 1.0 + 1e-6
        durations += 1
        if not (dmin <= n <= dmax):
            errors.append(f"{name}: hop {k} lasts {n} samples, expected {dmin:.1f}..{dmax:.1f}")
    measured = sum(1 for e in est if e is not None)
    print(f"{name}: {len(hops)} hops, {measured} frequencies, {checked} boundaries (at most {shift:.1f} samples"
          f" from the dwell times), {durations} durations checked")
    # Boundaries between passes are left out (the loop-closing cycle of a copy lies there).
    if measured < len(hops) // 2 or durations < len(hops) // 3:
        errors.append(f"{name}: too few hops could be measured")
    return errors



def as_double(fr):
    """A fraction as the library converts it: numerator and denominator as doubles, divided."""
    return float(fr.numerator) / float(fr.denominator)


def kmeans_reference(grids):
    """The clustering by the rules as written: initial means from the grids, then every
    clock against every mean (numpy's argmin takes the lowest index of a tie), sums in
    entry then multiplier order, empty clusters to 0, at most 1000 iterations or until
    no mean moves by more than 1e-7; means rounded by the continued fractions."""
    steps = [Fraction(g[0][0], g[0][1]) for g in grids]
    base = len(grids) - 1
    lowest = steps[base] * grids[base][1]
    highest = steps[base] * grids[base][2]
    count = grids[base][2] - grids[base][1] + 1
    for i in range(len(grids) - 2, -1, -1):
        lowest = min(lowest, steps[i] * grids[i][1])
        highest = max(highest, steps[i] * grids[i][2])
        c = grids[i][2] - grids[i][1] + 1
        if c > count:
            base, count = i, c
    b_lo, b_hi = steps[base] * grids[base][1], steps[base] * grids[base][2]
    means = []
    if lowest < b_lo:
        means.append((b_lo + lowest) / 2)
    means += [steps[base] * k for k in range(grids[base][1], grids[base][2] + 1)]
    if highest > b_hi:
        means.append((b_hi + highest) / 2)
    initial = list(means)
    clocks = [(i, k - g[1], as_double(steps[i] * k)) for i, g in enumerate(grids) for k in range(g[1], g[2] + 1)]
    x = np.array([c[2] for c in clocks])
    clusters = []
    for _ in range(1000):
        m = np.array([as_double(v) for v in means])
        assign = np.argmin(np.abs(m[None, :] - x[:, None]), axis=1)
        sums = [0.0] * len(means)
        counts = [0] * len(means)
        clusters = [[] for _ in means]
        for (i, j, xv), c in zip(clocks, assign):
            sums[c] = sums[c] + xv
            counts[c] += 1
            clusters[c].append([i, j])
        shift = 0.0
        for j in range(len(means)):
            new = Fraction(*ratio_approx(sums[j] / float(counts[j]), U32_MAX, U64_MAX)[:2]) if counts[j] else Fraction(0)
            if new != means[j]:
                shift = max(shift, abs(as_double(means[j]) - as_double(new)))
                means[j] = new
        if shift <= 1e-07:
            break
    return initial, means, clusters


def check_kmeans(name, meta):
    initial, means, clusters = kmeans_reference(meta["grids"])
    errors = []
    if [[f.numerator, f.denominator] for f in initial] != meta["initial"]:
        errors.append(f"{name}: initial means differ")
    if [[f.numerator, f.denominator] for f in means] != meta["means"]:
        errors.append(f"{name}: final means differ")
    if clusters != meta["clusters"]:
        errors.append(f"{name}: clusters differ")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True)
    ap.add_argument("--designs", default="fsk2,hop3,hop8,passes",
                    help="the names of the designs the dump program must write, comma-separated")
    ap.add_argument("--kmeans", type=int, default=12,
                    help="how many clusterings it must write (0: a dump without the k-means part)")
    ap.add_argument("--args", nargs="*", default=[], help="arguments of the dump program after the folder")
    ap.add_argument("--min-cycles", type=int, default=8,
                    help="the fewest whole carrier cycles inside a hop for its frequency to be measured")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        r = subprocess.run([args.dump, tmp] + args.args, capture_output=True, text=True)
        sys.stdout.write(r.stdout)
        if r.returncode != 0:
            sys.stderr.write(r.stderr)
            print("dump program failed")
            return 1
        errors = []
        names = sorted(n[:-5] for n in os.listdir(tmp) if n.endswith(".json") and not n.startswith("kmeans"))
        if names != sorted(args.designs.split(",")):
            print(f"unexpected designs: {names}")
            return 1
        clusterings = sorted(n[:-5] for n in os.listdir(tmp) if n.startswith("kmeans"))
        if len(clusterings) != args.kmeans:
            print(f"unexpected clusterings: {clusterings}")
            return 1
        for name in clusterings:
            with open(os.path.join(tmp, name + ".json")) as fh:
                errors += check_kmeans(name, json.load(fh))
        if clusterings:
            print(f"k-means: {len(clusterings)} clusterings compared with the reference")
        for name in names:
            with open(os.path.join(tmp, name + ".json")) as fh:
                meta = json.load(fh)
            x = np.fromfile(os.path.join(tmp, name + ".u16"), dtype="<u2")
            errors += check(meta, x, args.min_cycles)
    for e in errors:
        print("FAIL", e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
