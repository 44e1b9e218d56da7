"""User segments over SCPI: definitions, memory use, selection, switching and deletion,
with a VISA client (pyvisa with the pyvisa-py backend) and lxi-tools in raw-socket mode."""
import subprocess
import unittest

import arbproc


class TraceSegmentsTest(unittest.TestCase):
    def lxi(self, port, text):
        out = subprocess.run(["lxi", "scpi", "-r", "-a", "127.0.0.1", "-p", str(port), "-t", "10", text],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout.strip()

    def test_segments_defined_selected_and_deleted(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            i.inst.write("*CLS")
            self.assertEqual(q(":TRAC:DEF 1,192;:TRAC:DEF 2,384;:SYST:ERR?"), "0, No error")
            self.assertEqual(q(":TRAC:DEF 1?"), "1  192")
            self.assertEqual(q(":TRAC:DEF 2?"), "2  384")
            self.assertEqual(q(":TRAC:MODE:FREE?"), "15999424")
            self.assertEqual(q(":TRAC:MODE:LAST?"), "2")
            # A length that is not a multiple of 16 is reported; the segment is defined.
            self.assertEqual(q(":TRAC:DEF 3,1000;:SYST:ERR?"),
                             "-401, Illegal number of points, Points evenly divisible by 4 only")
            self.assertEqual(q(":TRAC:DEF 3?"), "3  1000")
            self.assertEqual(q(":TRAC:MODE:FREE?"), "15998424")
            self.assertEqual(q(":TRAC:DEF 0,192;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(q(":TRAC:DEF 32001?"), "N/A")
            self.assertEqual(q(":TRAC:DEF 0?"), "0  224")  # the standard wave
            self.assertEqual(q(":TRAC:SEL 2;:TRAC:SEL?"), "2")
            self.assertEqual(q(":TRAC:POIN?"), "384")
            # A deleted segment keeps its length and its memory.
            self.assertEqual(q(":TRAC:DEL 2;:TRAC:DEF 2?"), "2  384")
            self.assertEqual(q(":TRAC:MODE:FREE?"), "15998424")
            self.assertEqual(q(":TRAC:SEL:SOUR EXT;:TRAC:SEL:SOUR?"), "EXT")
            self.assertEqual(q(":TRAC:SEL:COUP 1,2;:SYST:ERR?"), "-221, Settings conflict")
            # The same answers on another client.
            self.assertEqual(self.lxi(i.arb.scpi_port, ":TRAC:DEF 1?"), "1  192")
            self.assertEqual(self.lxi(i.arb.scpi_port, ":TRAC:MODE:FREE?"), "15998424")
            self.assertEqual(q(":TRAC:DEL:ALL;:TRAC:MODE:FREE?"), "16000000")
            self.assertEqual(q(":TRAC:MODE:LAST?"), "1")
            self.assertEqual(self.lxi(i.arb.scpi_port, ":TRAC:DEF 1?"), "1  0")

    def test_number_after_the_mark_is_missing(self):
        with arbproc.VisaInstrument() as i:
            i.inst.write("*CLS")
            self.assertEqual(i.query(":TRAC:DEF? 1;:SYST:ERR?"), "-109, missing parameter")
            self.assertEqual(i.query(":SYST:ERR?"), "0, No error")


if __name__ == "__main__":
    arbproc.main()
