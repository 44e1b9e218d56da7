#!/usr/bin/env python3
"""Independent check of the ASK and FSK modulation objects through the hop engines' own
checks: the ASK designs (the defaults, and a list whose level 0 has amplitude 0) as keyed
amplitude/phase-hop designs (check_aphop.py: per symbol in list order the relative
amplitude of its level, 1 / rate long within the rate tolerance, output mask 1 with the
reference amplitude), the FSK design of the list 0,1,1,0 at 1e4 symbols/s as hop sections
(check_fhop.py: 2 MHz and 1 MHz stretches of 200 us alternately, each within the time and
frequency tolerances).
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORE = os.path.join(HERE, "..", "..", "..", "..", "core", "tests")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, help="the arb_wavgen_shiftkey_dump program")
    args = ap.parse_args()
    py = sys.executable
    runs = [
        [py, os.path.join(CORE, "aphop", "pycheck", "check_aphop.py"), "--dump", args.dump, "--args", "ask"],
        [py, os.path.join(CORE, "fhop", "pycheck", "check_fhop.py"), "--dump", args.dump, "--designs", "fsk_0110",
         "--kmeans", "0", "--args", "fsk"],
    ]
    failed = 0
    for cmd in runs:
        r = subprocess.run(cmd)
        failed += r.returncode != 0
    print("%d passed, %d failed" % (len(runs) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
