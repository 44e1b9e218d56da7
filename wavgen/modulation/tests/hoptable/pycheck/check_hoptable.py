#!/usr/bin/env python3
"""Independent check of the frequency-hop and amplitude-hop modulation objects through the
hop engines' own checks: frequency hop (a six-row variable table stored in PC layout, and
the two default tables) with check_fhop.py: each hop at its table frequency and for its
dwell time within the tolerances, in table order, every pass alike (the default tables'
hops hold 5 carrier cycles each, so hops of 2 whole cycles inside are measured); amplitude hop (the two
default tables) with check_aphop.py: per hop, in table order, the relative amplitude of
its row (1/3, 2/3 and 1 of the full swing) for its dwell time, output mask 1 with the
engine's amplitude.
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORE = os.path.join(HERE, "..", "..", "..", "..", "core", "tests")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, help="the arb_wavgen_hoptable_dump program")
    args = ap.parse_args()
    py = sys.executable
    runs = [
        [py, os.path.join(CORE, "fhop", "pycheck", "check_fhop.py"), "--dump", args.dump,
         "--designs", "fhop_six,fhop_var_default,fhop_fixed_default", "--kmeans", "0", "--min-cycles", "2", "--args", "fhop"],
        [py, os.path.join(CORE, "aphop", "pycheck", "check_aphop.py"), "--dump", args.dump, "--args", "ahop"],
    ]
    failed = 0
    for cmd in runs:
        failed += subprocess.run(cmd).returncode != 0
    print("%d passed, %d failed" % (len(runs) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
