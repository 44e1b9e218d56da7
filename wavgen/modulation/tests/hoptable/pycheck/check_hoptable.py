#!/usr/bin/env python3
"""Independent check of the frequency-hop and amplitude-hop modulation objects through the
hop engines' own checks: frequency hop (a six-row variable table stored in PC layout, and
the two default tables) with check_fhop.py: each hop at its table frequency and for its
dwell time within the tolerances, in table order, every pass alike (the default tables'
hops hold 5 carrier cycles each, so hops of 2 whole cycles inside are measured);
amplitude hop (the two default tables) with check_aphop.py: per hop, in table order, the
relative amplitude of its row (1/3, 2/3 and 1 of the full swing) for its dwell time,
output mask 1 with the engine's amplitude.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import hop_checks  # noqa: E402

if __name__ == "__main__":
    sys.exit(hop_checks.run(__doc__, aphop="ahop", fhop="fhop",
                            fhop_designs="fhop_six,fhop_var_default,fhop_fixed_default", min_cycles=2))
