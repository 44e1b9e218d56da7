""""*RST" over a VISA socket session: the settings return to their power-up values, and
the register writes and train sends of the reset message (recorded with ARB_FPGA_TRACE,
cut at the message's boundaries, decoded by `hwsim trace --events`) begin with the
image initialisation the firmware's unit tests keep as a golden file."""
import os
import subprocess
import unittest

import arbproc

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "instrument", "tests",
                      "golden", "image_init_mode0.txt")
HEADER = 8  # "ARBFPGA1"
RECORD = 5  # one access


def golden_without_waits():
    with open(GOLDEN) as f:
        return [line.rstrip("\n") for line in f if not line.startswith("wait ")]


class Session(arbproc.VisaInstrument):
    """arbmain on a fresh root (serial 1, board revision C) with its FPGA trace, and one
    VISA socket session to its SCPI port."""

    def __init__(self):
        super().__init__(prepare=lambda root: subprocess.run(
            [arbproc.hwsim_path(), "eeprom", "--root", root, "--serial", "1", "--hw-version", "C"],
            check=True, capture_output=True, timeout=60),
            env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, "trace.bin")}, timeout=20000)
        self.trace = os.path.join(self.arb.root.name, "trace.bin")

    def traced_query(self, text):
        """The answer of one message and the event lines of the accesses it made (their
        trace, cut at the message's boundaries, stays in cut.bin under the root)."""
        before = os.path.getsize(self.trace)
        answer = self.query(text)
        after = os.path.getsize(self.trace)
        with open(self.trace, "rb") as f:
            data = f.read(after)
        cut = os.path.join(self.arb.root.name, "cut.bin")
        with open(cut, "wb") as f:
            f.write(data[:HEADER] + data[before:after])
        out = subprocess.run([arbproc.hwsim_path(), "trace", cut, "--events"], capture_output=True, text=True,
                             timeout=120)
        if out.returncode != 0:
            raise AssertionError(out.stderr)
        return answer, out.stdout.splitlines()


class ImageResetTest(unittest.TestCase):
    def test_reset_begins_with_the_image_initialisation(self):
        golden = golden_without_waits()
        self.assertGreater(len(golden), 50)
        with Session() as s:
            self.assertEqual(s.query("*OPC?"), "1")
            answer, events = s.traced_query("*RST;*OPC?")
            self.assertEqual(answer, "1")
            self.assertEqual(events[:len(golden)], golden)
            # The milestones of the initialisation, in their order.
            ref0 = [i for i, e in enumerate(events[:len(golden)]) if e.startswith("train 0x107C reference")]
            ref1 = [i for i, e in enumerate(events[:len(golden)]) if e.startswith("train 0x1060 reference")]
            self.assertEqual((len(ref0), len(ref1)), (8, 8))  # four words, at steps 9/29 and 54
            preamps = [e.split()[1] for e in events[:len(golden)] if " preamplifier " in e]
            self.assertEqual(preamps, ["0x1030", "0x1034", "0x1048", "0x104C"])
            dds = [e for e in golden if e.startswith("train 0x1014") or e.startswith("train 0x1018")]
            self.assertEqual(dds[5], "train 0x1014 dds part0 register 4 data 429496729")
            self.assertEqual(dds[7], "train 0x1014 dds part0 register 6 data 600000000")
            self.assertEqual(dds[13], "train 0x1018 dds part1 register 4 data 429496729")
            self.assertEqual(dds[15], "train 0x1018 dds part1 register 6 data 600000000")
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(s.arb.stop(), 0)

    def test_reset_returns_the_settings_to_their_power_up_values(self):
        with Session() as s:
            s.inst.write(":FREQ:RAST 1.5e9;:OUTP ON;:INIT:CONT OFF")
            self.assertEqual(s.query(":FREQ:RAST?;:OUTP?;:INIT:CONT?"), "1.50000000000e+09;ON;OFF")
            self.assertEqual(s.query("*RST;:FREQ:RAST?;:OUTP?;:INIT:CONT?"), "1.00000000000e+09;OFF;ON")
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(s.arb.stop(), 0)


if __name__ == "__main__":
    arbproc.main()
