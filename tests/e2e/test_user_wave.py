"""Built-in user waveforms over SCPI (pyvisa with the pyvisa-py backend): the user shape,
its cycle count and the download settings, and the samples arbmain wrote into the active
user segment, read back from its FPGA trace with hwsim."""
import os
import unittest

import arbproc
from test_standard_wave import sine

SEGMENT_UNIT = 2061  # user segment 1 of part 0: behind the standard-wave segments
LENGTH = 1024


class UserWaveSettingsTest(unittest.TestCase):
    def test_settings_and_answers(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            i.inst.write("*CLS")
            self.assertEqual(q(":FUNC:SHAP:USER SQU16;:FUNC:SHAP:USER?"), "SQU16")
            self.assertEqual(q(":FUNC:SHAP:USER:CYCL 1001;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(q(":FUNC:SHAP:USER:CYCL?"), "1")
            self.assertEqual(q(":TRAC:MODE ZER;:TRAC:MODE?"), "ZER")
            self.assertEqual(q(":FORM:ARB:RES 2P;:FORM:ARB:RES?"), "2P")
            self.assertEqual(q(":SYST:ERR?"), "0, No error")


class UserWaveSamplesTest(unittest.TestCase):
    def test_sine_four_times_beside_one_period(self):
        with arbproc.VisaInstrument(env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, "trace.bin")}) as i:
            trace = os.path.join(i.arb.root.name, "trace.bin")
            i.inst.write("*RST")
            i.inst.write(":TRAC:DEF 1,1024;:TRAC:SEL 1;:FUNC:MODE USER;:FUNC:SHAP:USER SIN;:FUNC:SHAP:USER:CYCL 4")
            self.assertEqual(i.error(), "0, No error")
            self.assertEqual(i.arb.stop(), 0)
            units, _ = arbproc.read_memory(trace, [(0, SEGMENT_UNIT, LENGTH // 16 + 1)])
        seg = units[0]
        repeated, single = sine(256, 0) * 4, sine(1024, 0)
        # The lead-in unit holds each channel's first sample.
        self.assertEqual([w & 0x0FFF for w in seg[SEGMENT_UNIT]], [single[0]] * 16 + [repeated[0]] * 16)
        for k in range(LENGTH // 16):
            words = [w & 0x0FFF for w in seg[SEGMENT_UNIT + 1 + k]]
            self.assertEqual(words[16:], repeated[16 * k:16 * k + 16], "user channel 1, unit %d" % k)
            self.assertEqual(words[:16], single[16 * k:16 * k + 16], "user channel 2, unit %d" % k)


if __name__ == "__main__":
    arbproc.main()
