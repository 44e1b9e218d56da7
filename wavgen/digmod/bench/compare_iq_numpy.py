#!/usr/bin/env python3
"""The I/Q engine's sample writer beside numpy, in one run.

Runs the writer benchmarks of arb_wavgen_bench (through the modulation writers' comparison,
compare_numpy.py) and the dump program's bench mode, which writes the benchmarks' plans
(16 M samples per axis in one segment, and in segments of 4 symbols as the N-symbols
layout makes them: symbols, level table, carrier cycle) with the writer's codes; then times
numpy computing the same codes from the plan (per symbol the amplitude maxAmpl x level /
ref, the cycle tiled over each segment, trunc(mid + cycle x amplitude)), checks them
against the writer's and prints ns per sample of both (CPU time, best of three runs for
numpy), the ratio and the memcpy baseline of the same run.

With --psk-qam-dump the N-PSK and N-QAM objects' designs join (8PSK and 16-QAM with
their default lists on the 1 MHz carrier, written by BM_PskQamWriteNpsk/Nqam).

Usage: compare_iq_numpy.py --bench build/release/wavgen/arb_wavgen_bench
                           --dump build/release/wavgen/arb_wavgen_iq_dump
                           [--psk-qam-dump build/release/wavgen/arb_wavgen_psk_qam_dump] [--aim 3]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "modulation", "bench"))
from compare_numpy import run_bench  # noqa: E402


def axis_codes(d, axis):
    """The codes of one axis's segments from the plan, segment after segment (the carrier
    restarts with every segment)."""
    a = d[axis]
    levels = np.array(d["levels"])
    cycle = np.array(a["cycle"])
    out = []
    for seg in a["segments"]:
        ids = np.array(seg, dtype=np.int64)
        amp = float(d["maxAmpl"]) * levels[ids % len(levels)] / d["ref"]
        w = np.resize(cycle, len(ids) * d["symbolLen"])
        w *= np.repeat(amp, d["symbolLen"])
        w += float(d["mid"])
        out.append(np.trunc(w).astype(np.int32).astype(np.uint16))
    return np.concatenate(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True)
    ap.add_argument("--dump", required=True)
    ap.add_argument("--psk-qam-dump")
    ap.add_argument("--aim", type=float, default=3.0)
    args = ap.parse_args()
    bench = run_bench(args.bench, "BM_IQWriter|BM_PskQamWrite")
    # (dump program, dumped plan, benchmark name of an axis)
    plans = [(args.dump, "bench_iq", "BM_IQWriter16M/symbolsPerSeg:256/axis:%d"),
             (args.dump, "bench_iqc", "BM_IQWriter16M/symbolsPerSeg:4/axis:%d")]
    if args.psk_qam_dump:
        plans += [(args.psk_qam_dump, "bench_npsk", "BM_PskQamWriteNpsk/axis:%d"),
                  (args.psk_qam_dump, "bench_nqam", "BM_PskQamWriteNqam/axis:%d")]
    print(f"memcpy baseline: {bench['BM_IQWriterMemcpyBaseline']:.3f} ns per sample")
    print(f"{'writer':36s} {'writer ns/pt':>12s} {'numpy ns/pt':>12s} {'ratio':>7s}  codes")
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        for dump in sorted({p[0] for p in plans}):
            subprocess.run([dump, tmp, "bench"], check=True, stdout=subprocess.DEVNULL)
        for _, plan, bpattern in plans:
            with open(os.path.join(tmp, plan + ".json")) as f:
                d = json.load(f)
            for axis, ax in ((0, "i"), (1, "q")):
                written = np.fromfile(os.path.join(tmp, "%s.%s.u16" % (plan, ax)), dtype="<u2")
                best = float("inf")
                same = True
                for _ in range(3):
                    t = time.process_time()
                    codes = axis_codes(d, ax)
                    best = min(best, time.process_time() - t)
                    same = same and np.array_equal(codes, written)
                npt = best * 1e9 / len(written)
                bname = bpattern % axis
                wpt = bench[bname]
                ratio = npt / wpt
                ok = ok and same and ratio >= args.aim
                print(f"{bname:36s} {wpt:12.2f} {npt:12.2f} {ratio:7.1f}  {'equal' if same else 'DIFFER'}")
    print("aim met" if ok else "aim NOT met")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
