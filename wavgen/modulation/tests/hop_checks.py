"""Independent check of modulation objects that design through the hop engines: one dump
program writes the objects' designs in the forms the engines' own checks read, and run()
runs those checks on them (the objects' check_<name>.py scripts call it): check_aphop.py for amplitude/phase-hop designs (ASK,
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


def run(description, aphop=None, fhop=None, fhop_designs="", min_cycles=8):
    """Runs the checks on the designs of the dump program given by --dump: `aphop` and
    `fhop` are the dump program's modes for each check (None: not run). An exit status."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--dump", required=True, help="the dump program")
    args = ap.parse_args()
    py = sys.executable
    runs = []
    if aphop:
        runs.append([py, os.path.join(CORE, "aphop", "pycheck", "check_aphop.py"), "--dump", args.dump,
                     "--args", aphop])
    if fhop:
        runs.append([py, os.path.join(CORE, "fhop", "pycheck", "check_fhop.py"), "--dump", args.dump,
                     "--designs", fhop_designs, "--kmeans", "0", "--min-cycles", str(min_cycles), "--args", fhop])
    failed = sum(subprocess.run(cmd).returncode != 0 for cmd in runs)
    print("%d passed, %d failed" % (len(runs) - failed, failed))
    return 1 if failed or not runs else 0
