#!/usr/bin/env python3
"""Independent check of the N-PSK and N-QAM modulation objects through the engines' own
checks.

- Type "PSK" (one channel): the dump program's psk designs through check_aphop.py (per
  symbol in list order the carrier at the phase of its bit, 1 / rate long within the rate
  tolerance).
- The I/Q types (BPSK, QPSK, offset QPSK, pi/4-DQPSK, 8PSK, 16PSK, user phase tables of 2,
  8, 128 and 256 entries; 16-, 64- and 256-QAM, user constellations of 2, 8, 128 and 256
  points, two of them off the unit circle), carrier off and on, both compatibility
  settings: every played sample of I and Q against check_iq.py's model of the map, and the
  list decoded back from the samples. Designs made with the compatibility flag on must have
  played as a lock-step pair.
- Offset QPSK: two map entries per symbol period (the entry rate is twice the symbol rate)
  and no 180-degree step; pi/4-DQPSK: every step inside the list an odd multiple of 45
  degrees.
- The pinned designs: 16-QAM with its default list at 1e4 symbols/s on the 1 MHz carrier
  (2.3 GHz, one 230,000-sample segment per symbol, carrier cycle 2,300) and QPSK of
  0,1,2,3,3,2,1,0 in baseband (80 MHz, 8,000-sample symbols), decoded back to their lists.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
WAVGEN = os.path.join(HERE, "..", "..", "..", "..")
sys.path.insert(0, os.path.join(WAVGEN, "digmod", "tests", "iq", "pycheck"))
import check_iq  # noqa: E402

PINNED = {
    "pinned_16qam_cw": {"sclk": 2.3e9, "symbolLen": 230000, "cwCycleLen": 2300, "numSegs": 16},
    "pinned_qpsk_bb": {"sclk": 8e7, "symbolLen": 8000, "cwCycleLen": 1},
}


def angles(meta, ids):
    pts, _ = check_iq.constellation(meta["map"], meta.get("points"))
    return [np.degrees(np.arctan2(pts[i][1], pts[i][0])) % 360.0 for i in ids]


def extra_checks(meta):
    faults = []
    ids = check_iq.mapped_points(meta["map"], meta["symbols"])
    entry_rate = meta["sclk"] / meta["symbolLen"]
    if meta["map"] == "oqpsk":
        if len(ids) != 2 * len(meta["symbols"]):
            faults.append("offset QPSK: %d entries for %d symbols" % (len(ids), len(meta["symbols"])))
        if abs(entry_rate - 2 * meta["rate"]) > 1e-9 * entry_rate:
            faults.append("offset QPSK: entries at %g/s, not twice %g symbols/s" % (entry_rate, meta["rate"]))
        a = angles(meta, ids)
        for k in range(1, len(a)):
            if abs(((a[k] - a[k - 1]) % 360.0) - 180.0) < 1e-6:
                faults.append("offset QPSK: 180-degree step at entry %d" % k)
    else:
        if abs(entry_rate - meta["rate"]) > 1e-9 * entry_rate:
            faults.append("symbols at %g/s, not %g" % (entry_rate, meta["rate"]))
    if meta["map"] == "pi4dqpsk":
        a = angles(meta, ids)
        for k in range(1, len(a)):
            step = (a[k] - a[k - 1]) % 360.0
            if abs(step / 45.0 - round(step / 45.0)) > 1e-6 or round(step / 45.0) % 2 != 1:
                faults.append("pi/4-DQPSK: a step of %.3f degrees at symbol %d" % (step, k))
    if meta["compatible"] and not meta["paired"]:
        faults.append("the compatible pair did not play in lock-step")
    for key, want in PINNED.get(meta["name"], {}).items():
        if abs(meta[key] - want) > 1e-9 * max(1.0, abs(want)):
            faults.append("%s is %s, not %s" % (key, meta[key], want))
    return faults


def run_iq(dump):
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([dump, tmp, "iq"], check=True)
        names = sorted(f[:-5] for f in os.listdir(tmp) if f.endswith(".json"))
        for name in names:
            with open(os.path.join(tmp, name + ".json")) as f:
                meta = json.load(f)
            streams = [np.fromfile(os.path.join(tmp, name + ext), dtype="<u2") for ext in (".i.u16", ".q.u16")]
            faults, decoded, worst = check_iq.check(meta, streams)
            faults += extra_checks(meta)
            if meta["name"] in PINNED and decoded != meta["listLength"]:
                faults.append("only %d of %d positions decoded" % (decoded, meta["listLength"]))
            print("%-22s %-8s cycle %-6d symbol %-7d x%-6d %s: %d of %d decoded, max sample error %d"
                  % (name, meta["map"], meta["cwCycleLen"], meta["symbolLen"], meta["nDups"],
                     "ok" if not faults else "FAILED", decoded, meta["listLength"], worst))
            for f in faults[:8]:
                print("    " + f)
            if faults:
                failed += 1
            else:
                passed += 1
    return passed, failed


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--dump", required=True, help="the arb_wavgen_psk_qam_dump program")
    args = ap.parse_args()
    aphop = subprocess.run([sys.executable, os.path.join(WAVGEN, "core", "tests", "aphop", "pycheck", "check_aphop.py"),
                            "--dump", args.dump, "--args", "psk"]).returncode
    passed, failed = run_iq(args.dump)
    if aphop != 0:
        failed += 1
    print("I/Q: %d passed, %d failed; PSK: %s" % (passed, failed - (aphop != 0), "ok" if aphop == 0 else "FAILED"))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
