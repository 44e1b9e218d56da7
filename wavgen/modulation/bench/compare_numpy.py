#!/usr/bin/env python3
"""The modulation writers beside numpy, in one run.

Runs the writer benchmarks of arb_wavgen_bench (JSON output) and the dump program of the
same designs, then times numpy computing the same codes from the dumped design figures
(analog_codes.py: vectorised table lookups, fmod and truncation, running sums through
cumulative sums), checks that numpy's codes equal the writer's and prints ns per point
of both (CPU time, best of several runs for numpy), the ratio and the memcpy baseline of
the same run.

Usage: compare_numpy.py --bench build/release/wavgen/arb_wavgen_bench
                        --dump build/release/wavgen/arb_wavgen_analog_dump
                        [--keyed-dump build/release/wavgen/arb_wavgen_shiftkey_dump]
                        [--hop-dump build/release/wavgen/arb_wavgen_hoptable_dump] [--aim 3]
"""
import argparse
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analog_codes  # noqa: E402
import hop_codes  # noqa: E402

# benchmark name -> dumped design
WRITERS = {
    "BM_AnalogWriteCwSine": "bench_cw",
    "BM_AnalogWriteAm": "bench_am",
    "BM_AnalogWriteFm": "bench_fm",
    "BM_AnalogWriteSweepLog": "bench_sweep",
    "BM_AnalogWriteChirp": "bench_chirp",
}


# benchmark name -> dumped design of a hop engine's writer (dump program, mode)
HOP_WRITERS = {
    "BM_KeyedWriteAsk": ("keyed", "bench_ask"),
    "BM_KeyedWriteFsk": ("keyed", "bench_fsk"),
    "BM_HopWriteFreqHop": ("hop", "bench_fhop"),
    "BM_HopWriteAmpHop": ("hop", "bench_ahop"),
}


def run_bench(path, pattern):
    out = subprocess.run([path, "--benchmark_filter=" + pattern, "--benchmark_format=json",
                          "--benchmark_min_time=0.2"], check=True, capture_output=True, text=True).stdout
    res = {}
    for b in json.loads(out)["benchmarks"]:
        # CPU time: on a machine shared with other work the wall time also counts the waits.
        ns = b["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        res[b["name"]] = ns / b["points"] if "points" in b else ns
    return res


def time_numpy(d, coder, repeats=5):
    best = float("inf")
    codes = None
    for _ in range(repeats):
        t = time.process_time()
        codes = coder(d)
        best = min(best, time.process_time() - t)
    return best * 1e9, codes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True)
    ap.add_argument("--dump", required=True)
    ap.add_argument("--keyed-dump", help="arb_wavgen_shiftkey_dump: also the ASK and FSK writers")
    ap.add_argument("--hop-dump", help="arb_wavgen_hoptable_dump: also the frequency-hop and amplitude-hop writers")
    ap.add_argument("--aim", type=float, default=3.0)
    args = ap.parse_args()
    bench = run_bench(args.bench, "BM_Analog|BM_KeyedWrite|BM_HopWrite")
    designs = {}
    runs = [[args.dump]]
    if args.keyed_dump:
        runs.append([args.keyed_dump, "bench"])
    if args.hop_dump:
        runs.append([args.hop_dump, "bench"])
    for cmd in runs:
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([cmd[0], tmp] + cmd[1:], check=True, stdout=subprocess.DEVNULL)
            for p in glob.glob(os.path.join(tmp, "bench_*.json")):
                with open(p) as f:
                    d = json.load(f)
                d["codes"] = np.fromfile(p[:-5] + ".u16", dtype="<u2")
                designs[d["name"]] = d
    print(f"memcpy baseline: {bench['BM_AnalogMemcpyBaseline']:.3f} ns per point")
    print(f"{'writer':28s} {'writer ns/pt':>12s} {'numpy ns/pt':>12s} {'ratio':>7s}  codes")
    ok = True
    table = [(name, design, analog_codes.codes) for name, design in WRITERS.items()]
    dumps = {"keyed": args.keyed_dump, "hop": args.hop_dump}
    table += [(name, design, hop_codes.codes) for name, (dump, design) in HOP_WRITERS.items() if dumps[dump]]
    for name, design, coder in table:
        d = designs[design]
        ns, codes = time_numpy(d, coder)
        pts = len(codes)
        same = np.array_equal(codes, d["codes"])
        npt = ns / pts
        ratio = npt / bench[name]
        ok = ok and same and ratio >= args.aim
        print(f"{name:28s} {bench[name]:12.2f} {npt:12.2f} {ratio:7.1f}  {'equal' if same else 'DIFFER'}")
    print("aim met" if ok else "aim NOT met")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
