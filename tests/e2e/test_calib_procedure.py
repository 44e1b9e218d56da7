"""The factory calibration procedure over a VISA socket session: each message that selects
a calibration point sets the instrument up for that point within its own hardware update.
The register writes and train sends of each message (ARB_FPGA_TRACE, cut at the message's
boundaries, decoded by `hwsim trace`) show the re-initialisation and the re-programming
of the parts; the log holds the begin and end line of every step."""
import os
import re
import unittest

import arbproc
from test_image_reset import Session
from test_sysinfo_calib import log_of

EEPROM_PORT = "1088"


def dds_words(events, part):
    """The (register 4, register 6) data of each DDS programming of a part, in order."""
    reg = {}
    out = []
    for e in events:
        m = re.match(r"^train 0x10(14|18) dds part(\d) register (\d) data (\d+)$", e)
        if not m or int(m.group(2)) != part:
            continue
        reg[int(m.group(3))] = int(m.group(4))
        if m.group(3) == "6" and 4 in reg:
            out.append((reg[4], reg[6]))
    return out


class CalibSession(Session):
    def step(self, text):
        """Sends one message, which must answer "1" and leave no error; its event lines and
        its raw register writes ("ADDR=VALUE")."""
        answer, events = self.traced_query(text)
        writes = arbproc.register_writes(os.path.join(self.arb.root.name, "cut.bin"))
        self.test.assertEqual(answer, "1", text)
        self.test.assertEqual(self.query(":SYST:ERR?"), "0, No error", text)
        return events, writes


def eeprom_selects(raw):
    """The EEPROM operations among raw register writes: each ends by dropping the chip
    select (the port written 0)."""
    return sum(1 for w in raw if w == EEPROM_PORT + "=0000")


def written(raw, address):
    return [int(w[5:], 16) for w in raw if w.startswith(address + "=")]


class CalibrationProcedureTest(unittest.TestCase):
    def test_points_set_the_instrument_up_within_their_message(self):
        with CalibSession() as s:
            s.test = self
            self.assertEqual(s.query("*OPC?"), "1")

            # Calibration mode: the image re-initialised without the calibration block, then
            # point 1 plays a user wave of 1600 points (100 units of 16) in segment 3 at 2 GHz.
            events, raw_on = s.step(":CAL:SEC ON;*OPC?")
            segments = [e for e in events if e.startswith("table bank0 segment ")]
            self.assertTrue(segments)
            m = re.match(r"^table bank0 segment start=(\d+) stop=(\d+) ", segments[-1])
            self.assertEqual((int(m.group(2)) - int(m.group(1)) + 1) * 16, 1600)
            self.assertEqual(dds_words(events, 0)[-1], (858993459, 200000000))

            # Point 20: part 0 at 800 MHz and its clock compensation of -259 (word 0x40D,
            # then the zero word); the trigger and marker delay lines are not written.
            events, raw = s.step(":CAL:SET 20;*OPC?")
            self.assertEqual(dds_words(events, 0)[-1], (343597383, 680000000))
            lines = [e for e in events if e.startswith("train 0x1028 ")]
            self.assertEqual([e.split()[-1] for e in lines[-2:]], ["0x40D", "0x000"])
            for address in ("1470", "1870", "0170"):
                self.assertEqual(written(raw, address), [], address)
            self.assertEqual(eeprom_selects(raw), eeprom_selects(raw_on))

            # Point 35: both parts re-programmed together, part 0 at 500 MHz, part 1's DDS
            # powered down, the coupling bit of part 1 set, both delay lines zeroed.
            events, raw = s.step(":CAL:SET 35;*OPC?")
            self.assertEqual(dds_words(events, 0)[-1], (214748364, 800000000))
            self.assertTrue([v for v in written(raw, "1064") if v & (1 << 5)])
            self.assertTrue([v for v in written(raw, "1800") if v & (1 << 6)])
            self.assertIn(0, written(raw, "1470"))
            self.assertIn(0, written(raw, "1870"))
            self.assertTrue([e for e in events if e.startswith("table bank1 segment ")])

            # Leaving calibration mode: the image re-initialised with the stored block read
            # again (74 words more than a calibration-mode initialisation reads), the
            # standard wave at its 2.24 GHz.
            events, raw = s.step(":CAL:SEC OFF;*OPC?")
            self.assertGreaterEqual(eeprom_selects(raw), eeprom_selects(raw_on) + 74)
            self.assertEqual(dds_words(events, 0)[-1][0], 962072674)
            self.assertEqual(s.query(":FREQ:RAST?"), "1.00000000000e+09")

            s.inst.close()
            s.rm.close()
            self.assertEqual(s.arb.stop(), 0)
            log = log_of(s.arb).splitlines()

        begin = [l for l in log if l.startswith("INF: Beginning of CCalib::doCalib() (line=")]
        end = [l for l in log if l.startswith("INF: End of CCalib::doCalib() (line=")]
        self.assertEqual([l.split("): ")[1] for l in begin], ["calNb=0.", "calNb=19.", "calNb=34."])
        self.assertEqual([l.split("): ")[1] for l in end], ["No error.", "No error.", "Unhandled error code."])


if __name__ == "__main__":
    arbproc.main()
