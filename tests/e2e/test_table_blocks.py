"""Table blocks over the SCPI socket with pyvisa-py: a segment table lands in the
segment table of the active part, a sequence table in the active sequence; a refused
table leaves the old one. lxi-tools in raw-socket mode reads the same. The sequence lines
written to the table ports are read back from arbmain's FPGA trace with hwsim."""
import os
import subprocess
import unittest

import arbproc

TRACE = "trace.bin"  # the FPGA trace, in arbmain's root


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

    def test_sequence_table_block(self):
        with arbproc.VisaInstrument(timeout=30000,
                                    env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, TRACE)}) as v:
            v.inst.write("*CLS")
            v.inst.write_binary_values(":SEGM:DATA ", [192, 0, 384], datatype="I")
            v.inst.write(":FUNC:MODE SEQ")
            steps = arbproc.sequence_records((100, 1, 0), (2, 3, 1), (1, 1, 0))
            v.inst.write_binary_values(":SEQ:DATA ", steps, datatype="B")
            self.assertEqual(v.query("*OPC?"), "1")
            self.assertEqual(v.error(), "0, No error")
            self.assertEqual(v.query(":SEQ:LENG?"), "3")
            # A downloaded table numbers its steps from 0.
            self.assertEqual(v.query(":SEQ:DEF 0?"), "0,1,100,0")
            self.assertEqual(v.query(":SEQ:DEF 1?"), "1,3,2,1")
            self.assertEqual(v.query(":SEQ:DEF 2?"), "2,1,1,0")
            self.assertEqual(v.query(":SEQ:DEF 3?"), "N/A")
            # Too few steps: refused, the old table kept.
            v.inst.write_binary_values(":SEQ:DATA ", arbproc.sequence_records((5, 1, 0), (5, 3, 0)),
                                       datatype="B")
            self.assertEqual(v.error(), "-270, Sequencer steps is less than 3")
            self.assertEqual(v.query(":SEQ:LENG?"), "3")
            self.assertEqual(v.query(":SEQ:DEF 1?"), "1,3,2,1")
            for question, answer in ((":SEQ:LENG?", "3"), (":SEQ:DEF 1?", "1,3,2,1")):
                out = subprocess.run(["lxi", "scpi", "-r", "-a", "127.0.0.1", "-p", str(v.arb.scpi_port),
                                      "-t", "10", question], capture_output=True, text=True, timeout=60)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(out.stdout.strip(), answer)
            # The step number of a step query stands before the mark; after it, the
            # query misses its parameter and answers nothing.
            self.assertEqual(v.query(":SEQ:DEF? 1;:SYST:ERR?"), "-109, missing parameter")
            self.assertEqual(v.query(":SEQ:DEF 1,1,0,0;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(v.query(":SEQ:SEL:COUP 1,2;:SYST:ERR?"), "-221, Settings conflict")
            self.assertEqual(v.query(":SEQ:LENG?"), "3")
            self.assertEqual(v.stop(), 0)
            records = arbproc.table_records(os.path.join(v.arb.root.name, TRACE))
        # The downloaded table reaches the sequencer of part 0 and the digital memory's
        # sequencer: a start record for line 0, then the three lines (segments 1 and 3 at
        # table numbers 3 and 5 of part 0). The refused table and the refused settings
        # after it write no further line.
        lines = [(2061, 2072, 101, 0x48), (2074, 2097, 0, 0x34), (2061, 2072, 1, 0x00)]
        for bank in (0, 2):
            with self.subTest(bank=bank):
                seq = [(k, f) for k, f in records[bank] if k in ("start-record", "sequence-line")]
                written = [(f["start"], f["stop"], f["count"], f["flags"]) for k, f in seq if k == "sequence-line"]
                self.assertEqual(written, lines)
                first = next(i for i, (k, _) in enumerate(seq) if k == "sequence-line")
                self.assertGreater(first, 0)
                self.assertEqual(seq[first - 1][0], "start-record")
                self.assertEqual(seq[first - 1][1]["line"], 0)
                self.assertEqual([k for k, _ in seq[first:first + 3]], ["sequence-line"] * 3)


if __name__ == "__main__":
    arbproc.main()
