"""System information, identity fields, options and factory calibration over a VISA socket
session to the real arbmain on a temporary root: the answers, what the simulated EEPROM
holds afterwards (read with `hwsim eeprom show`), what survives a restart, and the log
line of every accepted factory write."""
import os
import re
import subprocess
import tempfile
import unittest

import arbproc

WORD_LINE = re.compile(r"^\s*(\d+):((?: [0-9A-F]{4})+)$")


def eeprom_words(root):
    """The 256 words of the simulated EEPROM under root."""
    out = subprocess.run([arbproc.hwsim_path(), "eeprom", "--root", root, "show"], capture_output=True, text=True,
                         timeout=60, check=True)
    words = {}
    for line in out.stdout.splitlines():
        m = WORD_LINE.match(line)
        if m:
            for i, w in enumerate(m.group(2).split()):
                words[int(m.group(1)) + i] = int(w, 16)
    return words


def eeprom_byte(words, address):
    """A byte at a byte address of the firmware's EEPROM driver: an even address is the low
    byte of the chip word it numbers, the odd address after it the high byte of that word."""
    w = words[address & ~1]
    return (w >> 8) & 0xFF if address & 1 else w & 0xFF


def log_of(arb):
    """Everything arbmain wrote to its standard output until it ended."""
    while True:
        chunk = os.read(arb.proc.stdout.fileno(), 65536)
        if not chunk:
            break
        arb._pending += chunk.decode(errors="replace")
    return "".join(arb.lines) + arb._pending


class Session(arbproc.VisaInstrument):
    """arbmain on a given root with one VISA socket session; "*CLS" first."""

    def __init__(self, root, serial=None):
        super().__init__(timeout=20000, root=root, serial=serial)

    def __enter__(self):
        super().__enter__()
        self.inst.write("*CLS")
        return self

    def stop(self):
        """Closes the session, ends arbmain and returns its exit code and its log."""
        self.inst.close()
        self.rm.close()
        self.inst = self.rm = _Closed()
        code = self.arb.stop()
        return code, log_of(self.arb)


class _Closed:
    """Stands in for a session already closed."""

    def close(self):
        pass


class SysInfoTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(self.root.cleanup)

    def test_identity_answers(self):
        with Session(self.root) as s:
            self.assertEqual(s.query(":SYST:VERS?"), "2.25")
            self.assertEqual(s.query(":SYST:INF:MOD?"), "RV5730D")
            self.assertEqual(s.query(":SYST:INF:FIRM:SVN?"), "7132")
            self.assertEqual(s.query(":SYST:INF:HARD:FPGA?"), "0.25")
            self.assertEqual(s.query(":SYST:TEMP?"), "25.000")
            # A blank EEPROM.
            self.assertEqual(s.query(":SYST:INF:SER?"), "0000000000")
            self.assertEqual(s.query(":SYST:INF:CAL?"), "01-JAN-1900")
            self.assertEqual(s.query(":SYST:INF:HARD?"), "TBD")
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")

    def test_seeded_serial_number(self):
        with Session(self.root, serial=1234) as s:
            self.assertEqual(s.query(":SYST:INF:SER?"), "0000001234")

    def test_production_writes_options_and_calibration(self):
        with Session(self.root) as s:
            # Identity fields.
            self.assertEqual(s.query(":SYST:INF:CAL 05-MAR-2019;:SYST:INF:CAL?"), "05-MAR-2019")
            self.assertEqual(s.query(":SYST:INF:SER 99;:SYST:INF:SER?"), "0000000099")
            # All ones is the word of an erased EEPROM, which reads back as no serial number.
            self.assertEqual(s.query(":SYST:INF:SER 4294967295;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(s.query(":SYST:INF:SER?"), "0000000099")
            self.assertIn("0000000099", s.query("*IDN?"))
            self.assertEqual(s.query(":SYST:INF:HARD C;:SYST:INF:HARD?"), "C")
            self.assertEqual(s.query(":SYST:INF:HARD TBX;:SYST:ERR?"), "-224, Illegal parameter value")

            # The memory option of a 16M instrument: a change re-initialises, the same
            # option again does not.
            self.assertEqual(s.query("*OPT?"), "4016")
            s.inst.write(":FREQ:RAST 1.2e9")
            self.assertEqual(s.query(":SYST:INF:HARD:ARB 32M;*OPT?;:SYST:INF:HARD:ARB?;:FREQ:RAST?"),
                             "4032;32M;1.00000000000e+09")
            self.assertEqual(s.query(":FREQ:RAST 1.2e9;:SYST:INF:HARD:ARB 32M;:FREQ:RAST?"), "1.20000000000e+09")

            # Factory calibration.
            self.assertEqual(s.query(":CAL:VAL 5;:SYST:ERR?"), "-810, password required")
            self.assertEqual(s.query(":CAL:SEC ON;:CAL:SEC?;:CAL:SET?"), "ON;1")
            self.assertEqual(s.query(":CAL:SET 19;:CAL:SET?"), "19")
            self.assertEqual(s.query(":CAL:VAL -200;:CAL:VAL?"), "-200")
            self.assertEqual(s.query("*CLS;:CAL:VAL 300;:SYST:ERR?"), "-222, Data out of range")
            s.inst.write(":CAL:STOR 0")
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
            words = eeprom_words(self.root.name)
            self.assertEqual((eeprom_byte(words, 115), eeprom_byte(words, 116)), (0x38, 0xFF))
            self.assertEqual(s.query(":CAL:SEC OFF;:CAL:SEC?"), "OFF")
            self.assertEqual(s.query(":CAL:SEC ON;:CAL:SET 19;:CAL:VAL?"), "-200")
            self.assertEqual(s.query(":SYST:ERR?"), "0, No error")
            code, log = s.stop()
            self.assertEqual(code, 0)

        # One line per accepted factory write, none for the refused ones.
        stored = [line for line in log.splitlines()
                  if line.startswith("INF: CInstrument::doCommand()") and " stored" in line]
        self.assertEqual(len(stored), 6, "\n".join(stored))
        for text in ("calibration date stored: 05-MAR-2019", "serial number stored: 99", "hardware version stored: C",
                     "memory option stored: 32M (changed)", "memory option stored: 32M.",
                     "calibration point 19 of firmware channel 1 stored: -200."):
            self.assertEqual(sum(text in line for line in stored), 1, text)
        self.assertFalse([line for line in log.splitlines() if line.startswith("INF:") and "TBX" in line])

        # What the EEPROM keeps survives a restart.
        with Session(self.root) as s:
            self.assertEqual(s.query(":SYST:INF:CAL?"), "05-MAR-2019")
            self.assertEqual(s.query(":SYST:INF:SER?"), "0000000099")
            self.assertEqual(s.query("*OPT?"), "4032")
            self.assertEqual(s.query(":CAL:SEC ON;:CAL:SET 19;:CAL:VAL?"), "-200")


if __name__ == "__main__":
    arbproc.main()
