#!/usr/bin/env python3
"""Independent check of a modulation generator's AM design, set up by command id (type AM,
carrier 800 kHz, the default depth of 50 % and modulating frequency of 1 kHz) and played
through the script player: one 102,400-point segment in which numpy and scipy find

- the carrier at exactly 800 times the modulating frequency (bin 800 of the segment, the
  sidebands in bins 799 and 801);
- the sidebands at (d/4) / (1 - d/2) of the carrier: -15.56 dB within 0.1 dB;
- the envelope (|hilbert|) from 1 - d to 1 of its maximum within 1 %.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "analog", "pycheck"))
from check_analog import amplitude_spectrum, analytic, smooth  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--dump", required=True, help="the arb_wavgen_modgen_dump program")
    args = ap.parse_args()
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.dump, tmp], check=True)
        with open(os.path.join(tmp, "am.json")) as f:
            d = json.load(f)
        codes = np.fromfile(os.path.join(tmp, "am.u16"), dtype="<u2")
    y = (codes.astype(np.float64) - d["dac_mid"]) / d["dac_ampl"]
    if len(y) != 102400:
        faults.append("segment of %d points, not 102,400" % len(y))
    spec = amplitude_spectrum(y)
    peak = int(np.argmax(spec[1:])) + 1
    if peak != 800:
        faults.append("carrier in bin %d, not 800" % peak)
    side = sorted(np.argsort(spec[1:])[-3:] + 1)
    if side != [799, 800, 801]:
        faults.append("the three largest bins are %s, not 799, 800, 801" % side)
    dep = d["depth"] / 100.0
    want = 20 * math.log10((dep / 4) / (1 - dep / 2))
    for k in (799, 801):
        got = 20 * math.log10(spec[k] / spec[800])
        print("bin %d / carrier: %.3f dB (expected %.3f)" % (k, got, want))
        if abs(got - want) > 0.1:
            faults.append("bin %d at %.3f dB, expected %.3f" % (k, got, want))
    env = np.abs(analytic(y))
    e = smooth(env, int(round(d["sclk"] / d["cw_freq"])))
    cut = len(e) // 50
    e = e[cut:-cut] / e.max()
    print("envelope %.4f .. %.4f of its maximum (expected %.2f .. 1)" % (e.min(), e.max(), 1 - dep))
    if abs(e.min() - (1 - dep)) > 0.01:
        faults.append("envelope minimum %.4f, expected %.2f" % (e.min(), 1 - dep))
    for f in faults:
        print("FAIL: " + f)
    print("all checks passed" if not faults else "%d checks failed" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
