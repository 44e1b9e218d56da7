"""The standard wave at start-up and after "*RST": arbmain records its register accesses
(ARB_FPGA_TRACE) and hwsim shows the simulated waveform memory."""
import os
import sys
import unittest

import arbproc

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "waveunits",
                                "tests", "shapes"))
from gen_shapes_golden import sine  # noqa: E402  (the transcription of the shapes)


def read_memory(trace, ranges=((0, 15), (2048, 13))):
    """The units of both banks in the ranges (first unit, count) and the bursts written."""
    return arbproc.read_memory(trace, [(bank, first, count) for bank in (0, 1) for first, count in ranges])


class StandardWaveTest(unittest.TestCase):
    def run_arbmain(self, commands):
        return arbproc.run_traced(self, commands, read_memory)

    def check_segments(self, units):
        period = sine(224, 0)
        self.assertEqual((period[0], period[56], period[168]), (2048, 4094, 1))
        for bank in (0, 1):
            u = units[bank]
            self.assertEqual(u[0], [2048] * 32, "bank %d prefix" % bank)
            for k in range(14):
                words = u[1 + k]
                self.assertEqual([w & 0x0FFF for w in words[:16]], period[16 * k:16 * k + 16])
                self.assertEqual([w & 0x0FFF for w in words[16:]], period[16 * k:16 * k + 16])
                # Marker bits only in the marker words 24-31.
                for i, w in enumerate(words):
                    self.assertEqual(w & 0xC000, 0)
                    if i < 24:
                        self.assertEqual(w & 0x3000, 0, "bank %d unit %d word %d" % (bank, 1 + k, i))
            for k in range(2048, 2061):
                self.assertEqual([w & 0x0FFF for w in u[k]], [0x0800] * 32, "bank %d unit %d" % (bank, k))

    # Start-up writes both segments at the image's initialisation and, with the default
    # power-up mode, once more at the "*RST" sent before the main loop.
    def test_start_up_writes_the_default_sine_and_the_dummy_segment(self):
        units, bursts = self.run_arbmain([])
        self.check_segments(units)
        for bank in (0, 1):
            self.assertEqual([b[0] for b in bursts[bank]], [0, 2048, 0, 2048])
            self.assertEqual(bursts[bank][0], (0, 13, 480, 6))
            self.assertEqual(bursts[bank][2], (0, 13, 480, 6))

    def test_reset_writes_both_segments_again(self):
        units, bursts = self.run_arbmain(["*RST;*OPC?"])
        self.check_segments(units)
        for bank in (0, 1):
            self.assertEqual([b[0] for b in bursts[bank]], [0, 2048, 0, 2048, 0, 2048])


if __name__ == "__main__":
    arbproc.main()
