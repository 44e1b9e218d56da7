"""The digital pulse generator over SCPI (pyvisa with the pyvisa-py backend): its answers,
the default pulse arbmain designs and writes - read back from its FPGA trace with hwsim
and played back with numpy - and the conflicts that fail a design."""
import unittest

import numpy as np

import arbproc
from test_pattern import FIRST_UNIT, Traced, pattern_lines, played


class PulseAnswersTest(unittest.TestCase):
    def test_answers_of_a_fresh_instrument(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            self.assertEqual(q(":PULS:PER?"), "1.000000000e-03")
            self.assertEqual(q(":PULS:PER 2e-3;:PULS:PER?"), "2.000000000e-03")
            self.assertEqual(q(":PULS:PER 10;:SYST:ERR?"), "-898, illegal argument")
            self.assertEqual(q(":PULS:WIDT:PERC?"), "20.000")
            self.assertEqual(q(":PULS:CONF?"), "TIME")
            self.assertEqual(q(":PULS:TRAN:STAT?"), "LIN")
            self.assertEqual(q(":PULS:DEL 0;:SYST:ERR?"), "0, No error")


class PulseMemoryTest(unittest.TestCase):
    def test_default_pulse(self):
        with Traced(self) as t:
            self.assertEqual(t.query(":FUNC:MODE PULS;:SYST:ERR?"), "0, No error")
            records, memory = t.read(1400)
        segments = [(s, e) for k, s, e, _, _ in records if k == "segment" and s >= FIRST_UNIT]
        self.assertEqual(segments[0][0], FIRST_UNIT)
        self.assertEqual([16 * (e - s + 1) for s, e in segments], [320, 9792, 192, 192, 9984, 192])
        stream, lines = played(records, memory)
        self.assertEqual([r for _, _, r in lines], [1, 1, 30, 1, 1, 281])
        self.assertEqual([(s, e) for s, e, _ in lines], segments)
        # 80,000 samples at 80 MHz: rise, top, fall, base.
        self.assertEqual(len(stream), 80000)
        rise, top, fall, base = stream[:10000], stream[10000:16000], stream[16000:26000], stream[26000:]
        self.assertEqual(rise[0], 0)
        self.assertTrue(np.all(np.diff(rise) >= 0))
        self.assertTrue(np.all(top == 4095))
        self.assertTrue(np.all(np.diff(fall) <= 0))
        self.assertTrue(np.all(base == 0))
        self.assertGreater(rise[-1], 4000)
        self.assertLess(fall[-1], 100)

    def check_conflict(self, message, logged):
        with Traced(self) as t:
            self.assertEqual(t.query(message + ";:FUNC:MODE PULS;:SYST:ERR?"), "-873, pattern/pulse settings conflict")
            records, _ = t.read(16)
        self.assertIn(logged, t.stderr)
        self.assertEqual([r for r in records if r[1] >= FIRST_UNIT], [])  # nothing written
        self.assertEqual(pattern_lines(records), [])

    def test_width_above_the_period(self):
        self.check_conflict(":PULS:WIDT 2e-3", "TR + FT + WT > PER")

    def test_section_too_long_for_the_table(self):
        self.check_conflict(":PULS:CONF PERC;:PULS:TRAN:STAT FAST;:PULS:PER 3", "Illegal parameter value")


if __name__ == "__main__":
    arbproc.main()
