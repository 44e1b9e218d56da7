"""Channel selection, channel skew, data format, markers and the standard shapes'
parameters over SCPI (pyvisa with the pyvisa-py backend); the register writes and the
waveform memory arbmain left, read back from its FPGA trace with hwsim."""
import os
import unittest

import arbproc
from test_standard_wave import sine

PERIOD = 224  # points of the power-up 10 MHz standard wave
UNITS = PERIOD // 16


def traced():
    return arbproc.VisaInstrument(env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, "trace.bin")})


def trace_of(i):
    return os.path.join(i.arb.root.name, "trace.bin")


class ChannelAndParameterTest(unittest.TestCase):
    def test_answers(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            i.inst.write("*CLS")
            self.assertEqual(q(":INST 3;:INST?"), "3")
            self.assertEqual(q(":INST CH2;:INST?"), "2")
            i.inst.write(":INST 3;:TRI:PHAS 45")
            self.assertEqual(q(":INST 1;:TRI:PHAS?"), "0.000")
            self.assertEqual(q(":INST 3;:TRI:PHAS?"), "45.000")
            self.assertEqual(q(":SQU:DCYC 100;:SYST:ERR?"), "-222, Data out of range")
            i.inst.write(":RAMP:DEL 10")
            self.assertEqual(q(":RAMP:DEL?"), "10.000")
            i.inst.write(":RAMP:TRAN 95")
            self.assertEqual(i.error(), "-221, Settings conflict")
            self.assertEqual(q(":RAMP:TRAN?"), "20.000")
            self.assertEqual(q(":MARK:WIDT 5;:MARK:WIDT?"), "6")
            self.assertEqual(q(":MARK:DEL 4e-9;:SYST:ERR?"), "-224, Illegal parameter value")
            self.assertEqual(q(":INST:SKEW 1.005e-10;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(q(":INST:SKEW -1.01e-10;:SYST:ERR?"), "0, No error")
            self.assertEqual(q(":FORM COMM;:SYST:ERR?"), "-891, not implemented")
            self.assertEqual(q(":FORM?"), "SEP")
            self.assertEqual(i.error(), "0, No error")


class MarkerTraceTest(unittest.TestCase):
    def test_marker_state_is_written_at_once(self):
        with traced() as i:
            i.inst.write(":INST 1;:MARK:SEL 1;:MARK ON")
            self.assertEqual(i.error(), "0, No error")
            self.assertEqual(i.arb.stop(), 0)
            writes = arbproc.register_writes(trace_of(i))
        marker_writes = [int(w[5:], 16) for w in writes if w.startswith("1488=")]
        self.assertTrue(marker_writes)
        self.assertEqual(marker_writes[-1] & 1, 1)

    def segment_zero(self, commands):
        """Units 0..UNITS of bank 0 after the commands."""
        with traced() as i:
            for c in commands:
                i.inst.write(c)
            self.assertEqual(i.error(), "0, No error")
            self.assertEqual(i.arb.stop(), 0)
            units, _ = arbproc.read_memory(trace_of(i), [(0, 0, UNITS + 1)])
        return units[0]

    def test_marker_lands_at_its_place(self):
        before = self.segment_zero(["*RST"])
        after = self.segment_zero(["*RST", ":MARK:SEL 1;:MARK:POS 100"])
        for u in range(UNITS + 1):
            for k in range(32):
                self.assertEqual(after[u][k] & 0x0FFF, before[u][k] & 0x0FFF, "unit %d word %d" % (u, k))
                marker1 = after[u][k] & 0x1000 != 0
                # Data unit 7 (points 112-115: position 100 plus the 12-point lead).
                self.assertEqual(marker1, u == 8 and k in (24, 25), "marker 1 in unit %d word %d" % (u, k))
        self.assertEqual(after[1][30] & 0x2000, 0x2000)
        self.assertEqual(after[1][31] & 0x2000, 0x2000)

    def test_sine_phase_rewrites_one_channel(self):
        units = self.segment_zero([":SIN:PHAS 90"])
        channel1 = [units[1 + k][16 + n] & 0x0FFF for k in range(UNITS) for n in range(16)]
        channel2 = [units[1 + k][n] & 0x0FFF for k in range(UNITS) for n in range(16)]
        self.assertEqual(channel1[0], 4094)
        self.assertEqual(channel1, sine(PERIOD, 90))
        self.assertEqual(channel2, sine(PERIOD, 0))


if __name__ == "__main__":
    arbproc.main()
