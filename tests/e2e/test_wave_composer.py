"""The wave composer and the digital output pods over the SCPI socket with pyvisa-py:
arbmain records its register accesses (ARB_FPGA_TRACE); hwsim shows the composed
segment in the simulated memory and decodes the pods' control trains."""
import os
import subprocess
import unittest

import numpy as np

import arbproc
from test_digital_pods import decode

SEGMENT_1 = 2061  # lead-in unit of user segment 1
NO_COMPOSITION = "4294967295"


def traced(root):
    return {"ARB_FPGA_TRACE": os.path.join(root, "trace.bin")}


def digital_option(root):
    subprocess.run([arbproc.hwsim_path(), "eeprom", "--root", root, "--serial", "1", "--digital-option", "1"],
                   check=True, capture_output=True, timeout=60)


def stop_and_trace(test, v):
    test.assertEqual(v.arb.stop(), 0)
    return os.path.join(v.arb.root.name, "trace.bin")


class WaveComposerTest(unittest.TestCase):
    def test_default_sine_composed_chunk_by_chunk(self):
        with arbproc.VisaInstrument(env=traced, timeout=30000) as v:
            self.assertEqual(v.query(":COMP:UPD?"), NO_COMPOSITION)
            self.assertEqual(v.query(":COMP:SHAP?"), "SIN")
            v.inst.write(":TRAC:DEF 1,1024;:TRAC:SEL 1;:COMP:POINT 1024")
            v.inst.write(":COMP:UPD 0")
            steps = 1
            count = v.query(":COMP:UPD?")
            while count != NO_COMPOSITION:
                self.assertLess(steps, 10, count)
                v.inst.write(":COMP:UPD %s" % count)
                steps += 1
                count = v.query(":COMP:UPD?")
            self.assertEqual(v.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(v.query(":COMP:UPD 5;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(v.query(":COMP:POINT 40000000;:SYST:ERR?"), "-224, Illegal parameter value")
            self.assertEqual(v.query(":COMP:POINT?"), "1024")
            self.assertEqual(v.query(":COMP:SHAP TRI;:COMP:SHAP?"), "TRI")
            units, _ = arbproc.read_memory(stop_and_trace(self, v), [(0, SEGMENT_1, 65)])
        # Words 16-31 of each unit hold user channel 1, after the lead-in unit.
        codes = np.array(sum((units[0][SEGMENT_1 + 1 + k][16:32] for k in range(64)), []), dtype=float)
        self.assertEqual(len(codes), 1024)
        self.assertTrue(((codes >= 0) & (codes <= 4095)).all())
        self.assertLessEqual(codes.min(), 2)
        self.assertGreaterEqual(codes.max(), 4093)
        self.assertLessEqual(abs(codes[0] - 2048), 1)
        self.assertEqual(units[0][SEGMENT_1][16:32], [int(codes[0])] * 16)
        spectrum = np.abs(np.fft.rfft(codes - codes.mean()))
        self.assertEqual(int(np.argmax(spectrum)), 1)  # one cycle
        harmonics = spectrum[2:]
        self.assertLess(20 * np.log10(harmonics.max() / spectrum[1]), -40)

    def test_digital_commands_without_the_option(self):
        with arbproc.VisaInstrument(timeout=30000) as v:
            self.assertEqual(v.query(":DIG:CLOC SDR;:SYST:ERR?"), "-891, not implemented")
            self.assertEqual(v.query(":DIG:CLOC?"), "N/A")
            v.inst.write("*CLS")
            # The data download selects itself; only the download's own refusal follows.
            v.inst.write_binary_values(":DIG:DATA ", [0] * 192, datatype="I")
            self.assertEqual(v.query("*OPC?"), "1")
            errors = []
            while True:
                e = v.query(":SYST:ERR?")
                if e == "0, No error":
                    break
                errors.append(e)
                self.assertLess(len(errors), 10)
            # The download refuses the digital channel once; the command adds nothing.
            self.assertEqual(errors.count("-891, not implemented"), 1, errors)
            self.assertEqual(v.query(":DIG:LINE 1;:SYST:ERR?"), "-100, Command error")
            self.assertEqual(v.query(":DIG:LINE?"), "N/A")

    def test_digital_commands_with_the_option(self):
        with arbproc.VisaInstrument(prepare=digital_option, env=traced, timeout=30000) as v:
            self.assertEqual(v.query(":DIG:PORT 2;:DIG:PORT?"), "2")
            self.assertEqual(v.query(":DIG:RES;:DIG:PORT?"), "BOTH")
            # The pods power up with a level per line; the common level is written in the
            # common mode.
            self.assertEqual(v.query(":DIG:VOLT:MOD COMM;*OPC?"), "1")
            common = decode_now(v)
            self.assertEqual(v.query(":DIG:VOLT:HIGH 1;:DIG:VOLT:HIGH?"), "1.000")
            self.assertEqual(v.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(v.query(":DIG:LINE 1;:SYST:ERR?"), "-100, Command error")
            self.assertEqual(v.query(":DIG:LINE?"), "N/A")
            trains, _ = decode(stop_and_trace(self, v))
        new = trains[len(common):]
        for pod in (0, 1):
            mine = [t for t in new if t["pod"] == pod]
            self.assertIn("offset DACs", [t["kind"] for t in mine], new)
            atten = [t["text"] for t in mine if t["kind"].startswith("attenuator")]
            self.assertEqual(len(atten), 14, mine)
            # The amplitude of 1 V to 0 V is not that of the power-up 0.5 V to 0 V.
            previous = [t["text"] for t in common if t["pod"] == pod and t["kind"].startswith("attenuator")]
            self.assertNotEqual(atten, previous[-14:])


def decode_now(v):
    """The pods' trains recorded so far (the trace file grows while arbmain runs)."""
    return decode(os.path.join(v.arb.root.name, "trace.bin"))[0]


if __name__ == "__main__":
    arbproc.main()
