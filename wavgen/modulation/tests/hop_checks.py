#!/usr/bin/env python3
"""Independent check of modulation objects that design through the hop engines: one dump
program writes the objects' designs in the forms the engines' own checks read, and this
script runs those checks on them: check_aphop.py for amplitude/phase-hop designs (ASK,
amplitude hop: per section in order the relative amplitude for its dwell time, the stretch
within the tolerance, output mask 1 with the reference amplitude) and check_fhop.py for
frequency-hop designs (FSK, frequency hop: each hop at its frequency for its dwell time
within the tolerances, in order, every pass alike).
"""
import argparse
import os
import subprocess
import sys

CORE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "core", "tests")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, help="the dump program")
    ap.add_argument("--aphop", help="the dump program's mode for the amplitude/phase-hop designs")
    ap.add_argument("--fhop", help="the dump program's mode for the frequency-hop designs")
    ap.add_argument("--fhop-designs", default="", help="the frequency-hop designs it must write, comma-separated")
    ap.add_argument("--min-cycles", default="8", help="check_fhop.py's fewest cycles of a measured hop")
    args = ap.parse_args()
    py = sys.executable
    runs = []
    if args.aphop:
        runs.append([py, os.path.join(CORE, "aphop", "pycheck", "check_aphop.py"), "--dump", args.dump,
                     "--args", args.aphop])
    if args.fhop:
        runs.append([py, os.path.join(CORE, "fhop", "pycheck", "check_fhop.py"), "--dump", args.dump,
                     "--designs", args.fhop_designs, "--kmeans", "0", "--min-cycles", args.min_cycles,
                     "--args", args.fhop])
    failed = sum(subprocess.run(cmd).returncode != 0 for cmd in runs)
    print("%d passed, %d failed" % (len(runs) - failed, failed))
    return 1 if failed or not runs else 0


if __name__ == "__main__":
    sys.exit(main())
