"""Table blocks over the SCPI socket with pyvisa-py: a segment table lands in the
segment table of the active part, a refused one leaves the old table."""
import unittest

import arbproc


class TableBlocksTest(unittest.TestCase):
    def test_segment_table_block(self):
        with arbproc.VisaInstrument(timeout=30000) as v:
            v.inst.write("*CLS")
            v.inst.write_binary_values(":SEGM:DATA ", [192, 0, 384], datatype="I")
            self.assertEqual(v.query("*OPC?"), "1")
            self.assertEqual(v.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(v.query(":TRAC:DEF 1?"), "1  192")
            self.assertEqual(v.query(":TRAC:DEF 2?"), "2  0")
            self.assertEqual(v.query(":TRAC:DEF 3?"), "3  384")
            self.assertEqual(v.query(":TRAC:MODE:FREE?"), "15999424")
            # A length the table cannot take: refused, the old table kept.
            v.inst.write_binary_values(":SEGM:DATA ", [100], datatype="I")
            self.assertEqual(v.query("*OPC?"), "1")
            self.assertEqual(v.query(":SYST:ERR?"), "-898, illegal argument")
            self.assertEqual(v.query(":TRAC:DEF 3?"), "3  384")


if __name__ == "__main__":
    arbproc.main()
