"""A factory calibration value that changes a sample clock re-programs the parts at once:
the register writes of that message (ARB_FPGA_TRACE, cut at the message's boundaries and
decoded by `hwsim trace --events`) hold the first stage's trigger pulses and the start
trigger of each part re-programmed, and the part ends running."""
import re
import unittest

import arbproc
from test_image_reset import Session

WRITE = re.compile(r"^write (bank\d\+0x[0-9A-F]{2}|0x[0-9A-F]{4}) = 0x([0-9A-F]{4})$")
BASE = {"bank0": 0x1400, "bank1": 0x1800, "bank2": 0x0100}
BANK = {0: 0x1400, 1: 0x1800}  # control register of a part's bank; run enable at +0x08
RUN_ENABLE = 1 << 8
TRIGGER = 1 << 5


def address_of(name):
    """The register address of an event's name: absolute, or a bank's base and offset."""
    if name.startswith("bank"):
        bank, offset = name.split("+")
        return BASE[bank] + int(offset, 16)
    return int(name, 16)


def writes_of(events):
    return [(address_of(m.group(1)), int(m.group(2), 16)) for m in map(WRITE.match, events) if m]


def trigger_pulses(writes, part):
    """Writes of the trigger bit to the part's control register while its run enable is
    set (the bank stop's neutral set-up carries the bit too, with the part stopped)."""
    control, enable = BANK[part], BANK[part] + 0x08
    running, count = False, 0
    for address, value in writes:
        if address == enable:
            running = bool(value & RUN_ENABLE)
        elif address == control and value & TRIGGER and running:
            count += 1
    return count


def last_value(writes, address):
    values = [v for a, v in writes if a == address]
    return values[-1] if values else None


class CalibrationValueReprogramsTest(unittest.TestCase):
    def test_points_re_program_one_part_or_both_coupled(self):
        with Session() as s:
            self.assertEqual(s.query("*OPC?"), "1")
            # Each point is set up within its own message, before the traced one.
            self.assertEqual(s.query(":CAL:SEC ON;:CAL:SET 67;*OPC?"), "1")
            answer, events = s.traced_query(":CAL:VAL 1200;*OPC?")
            self.assertEqual(answer, "1")
            writes = writes_of(events)
            self.assertEqual(trigger_pulses(writes, 0), 6)  # five first-stage pulses, the start trigger
            self.assertEqual(trigger_pulses(writes, 1), 0)
            self.assertTrue(last_value(writes, BANK[0] + 0x08) & RUN_ENABLE)

            self.assertEqual(s.query(":CAL:SET 35;*OPC?"), "1")
            answer, events = s.traced_query(":CAL:VAL 100;*OPC?")
            self.assertEqual(answer, "1")
            writes = writes_of(events)
            # The coupled point runs triggered: the first stage's pulses, no start trigger.
            self.assertEqual(trigger_pulses(writes, 1), 5)
            self.assertEqual(trigger_pulses(writes, 0), 5)
            self.assertTrue([v for a, v in writes if a == 0x1064 and v & (1 << 5)])  # part 1's DDS down
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(s.arb.stop(), 0)


if __name__ == "__main__":
    arbproc.main()
