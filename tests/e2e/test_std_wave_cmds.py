"""Standard-waveform frequency and shapes and the function mode over SCPI (pyvisa with the
pyvisa-py backend); the samples arbmain wrote, read back from its FPGA trace with hwsim and
checked independently with numpy."""
import os
import unittest

import numpy as np

import arbproc
from test_standard_wave import read_memory

PERIOD = 2288  # points of a 1 MHz standard wave
UNITS = PERIOD // 16


class FunctionModeTest(unittest.TestCase):
    def test_frequency_shape_and_mode(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            i.inst.write("*CLS")
            self.assertEqual(q(":FREQ 1e8;:FREQ?"), "1.00000000000e+08")
            self.assertEqual(q(":FREQ 5e3;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(q(":FUNC:SHAP RAMP;:FUNC:SHAP?"), "RAMP")
            for mode in ("USER", "SEQ", "MOD", "PULS", "FIX"):
                self.assertEqual(q(":FUNC:MODE %s;:FUNC:MODE?" % mode), mode)
            self.assertEqual(q(":SYST:ERR?"), "0, No error")


class StandardWaveSamplesTest(unittest.TestCase):
    def run_traced(self, commands):
        """arbmain with its FPGA trace: sends each (command, expected answer), stops it and
        returns the units 0..UNITS of both banks and the bursts."""
        arb = arbproc.ArbMain()
        trace = os.path.join(arb.root.name, "trace.bin")
        arb.env = {**os.environ, "ARB_FPGA_TRACE": trace}
        with arb:
            arb.wait_port(arb.scpi_port)
            with arb.connect(arb.scpi_port) as s:
                for command, answer in commands:
                    s.sendall((command + "\n").encode())
                    self.assertEqual(arbproc.recv_until(s, b"\n").decode().strip(), answer, command)
            self.assertEqual(arb.stop(), 0)
            return read_memory(trace, ((0, UNITS + 1),))

    @staticmethod
    def channels(units):
        """Samples of user channel 1 (words 16-31) and user channel 2 (words 0-15) of
        segment 0 of part 0, after the lead-in unit."""
        words = np.array([units[0][1 + k] for k in range(UNITS)], dtype=np.int64) & 0x0FFF
        return words[:, 16:].reshape(-1), words[:, :16].reshape(-1)

    SQUARE_AT_1MHZ = [("*RST;*OPC?", "1"), (":FUNC:MODE FIX;:FUNC:SHAP SQU;:FREQ 1e6;*OPC?", "1"),
                      (":FREQ:RAST:FIX?", "2.288000000e+09")]

    def test_square_and_sine_at_one_megahertz(self):
        units, _ = self.run_traced(self.SQUARE_AT_1MHZ)
        square, sine = self.channels(units)
        self.assertEqual(len(square), PERIOD)
        self.assertAlmostEqual(2.288e9 / PERIOD, 1e6)
        # The square: sample 0 low, then half the period high, the rest low.
        self.assertEqual(set(np.unique(square)), {0, 4095})
        self.assertEqual(square[0], 0)
        self.assertTrue(np.all(square[1:PERIOD // 2 + 1] == 4095))
        self.assertTrue(np.all(square[PERIOD // 2 + 1:] == 0))
        self.assertEqual(np.count_nonzero(square == 4095), PERIOD // 2)
        # The sine: one cycle per segment, every other bin but DC 60 dB below it.
        n = np.arange(PERIOD)
        ideal = 2047 * np.sin(2 * np.pi * n / PERIOD) + 2048
        self.assertLessEqual(np.max(np.abs(sine - ideal)), 1.0)
        spectrum = np.abs(np.fft.rfft(sine.astype(float)))
        self.assertEqual(int(np.argmax(spectrum[1:])) + 1, 1)
        others = np.delete(spectrum, [0, 1])
        self.assertLess(20 * np.log10(np.max(others) / spectrum[1]), -60)

    def test_dc_and_a_return_to_fixed(self):
        dc = self.SQUARE_AT_1MHZ + [(":FUNC:SHAP DC;*OPC?", "1")]
        units, bursts = self.run_traced(dc)
        level, _ = self.channels(units)
        self.assertTrue(np.all(level == 0x0800))
        units, bursts_again = self.run_traced(dc + [(":FUNC:MODE USER;*OPC?", "1"), (":FUNC:MODE FIX;*OPC?", "1")])
        level, _ = self.channels(units)
        self.assertTrue(np.all(level == 0x0800))
        at_zero = [b for b in bursts[0] if b[0] == 0]
        self.assertEqual(len([b for b in bursts_again[0] if b[0] == 0]), len(at_zero) + 1)


if __name__ == "__main__":
    arbproc.main()
