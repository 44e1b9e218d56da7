#!/usr/bin/env python3
"""Independent check of the ASK and FSK modulation objects through the hop engines' own
checks: the ASK designs (the defaults, and a list whose level 0 has amplitude 0) as keyed
amplitude/phase-hop designs (check_aphop.py: per symbol in list order the relative
amplitude of its level, 1 / rate long within the rate tolerance, output mask 1 with the
reference amplitude), the FSK design of the list 0,1,1,0 at 1e4 symbols/s as hop sections
(check_fhop.py: 2 MHz and 1 MHz stretches of 200 us alternately, each within the time and
frequency tolerances).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import hop_checks  # noqa: E402

if __name__ == "__main__":
    sys.exit(hop_checks.run(__doc__, aphop="ask", fhop="fsk", fhop_designs="fsk_0110"))
