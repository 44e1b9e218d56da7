"""The pattern generator over SCPI (pyvisa with the pyvisa-py backend): its answers, and
the composed and predefined patterns arbmain designs and writes, read back from its FPGA
trace with hwsim (segment and sequence-line records of the table port, memory bursts and
units) and played back with numpy."""
import os
import struct
import subprocess
import unittest

import numpy as np

import arbproc

FIRST_UNIT = 2061  # table number 3 of part 0: the first segment of the pattern unit


def repeats(count, flags):
    """How often a sequence line plays its segment: 1 -> (1, none), 2 -> (0, 0x20),
    3 -> (0, 0x80), n >= 4 -> (n + 1, 0x08)."""
    if flags & 0x20:
        return 2
    if flags & 0x80:
        return 3
    if flags & 0x08:
        return count - 1
    return count


class Traced(arbproc.VisaInstrument):
    """arbmain with its FPGA trace and one pyvisa session; `read()` stops it, keeps its
    standard error and gives the bank-0 records and memory of the user area."""

    def __init__(self, test):
        super().__init__(env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, "trace.bin")})
        self.test = test
        self.trace = os.path.join(self.arb.root.name, "trace.bin")

    def read(self, units=200):
        """Stops arbmain (keeping its standard error) and reads its trace (`read_trace`)."""
        self.test.assertEqual(self.stop(), 0)
        self.stderr = self.arb.proc.stderr.read()
        return read_trace(self.test, self.trace, units)


def read_trace(test, trace, units=200):
    """Segment and sequence-line records of bank 0 in an FPGA trace as (kind, start, stop,
    count, flags), and the 32 words of each bank-0 unit from FIRST_UNIT on."""
    args = [arbproc.hwsim_path(), "trace", trace, "--tables"]
    for k in range(0, units, 4096):  # hwsim dumps at most 4096 units per range
        args += ["--dump", "0", str(FIRST_UNIT + k), str(min(4096, units - k))]
    out = subprocess.run(args, capture_output=True, text=True, timeout=120)
    test.assertEqual(out.returncode, 0, out.stderr)
    records = [(kind, f["start"], f["stop"], f["count"], f["flags"])
               for kind, f in arbproc.parse_table_records(out.stdout)[0] if kind in ("segment", "sequence-line")]
    memory, _ = arbproc.parse_memory(out.stdout)
    return records, memory[0]


def pattern_lines(records):
    """(start, stop, repeats) of every sequence line written (only the pattern's here)."""
    return [(s, e, repeats(c, f)) for k, s, e, c, f in records if k == "sequence-line"]


def segment_codes(memory, start, stop):
    """The codes a segment plays: its units after the lead-in unit, channel A's half."""
    n = stop - start + 1
    return np.concatenate([np.array(memory[start + 1 + k][:16]) for k in range(n)])


def played(records, memory):
    lines = pattern_lines(records)
    return np.concatenate([np.tile(segment_codes(memory, s, e), r) for s, e, r in lines]), lines


class PatternAnswersTest(unittest.TestCase):
    def test_answers_of_a_fresh_instrument(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            self.assertEqual(q(":PATT:MODE?"), "COMP")
            self.assertEqual(q(":PATT:COMP:RES?"), "4.347826087e-10")
            self.assertEqual(q(":PATT:COMP:RES 0;:SYST:ERR?"), "-898, illegal argument")
            self.assertEqual(q(":PATT:COMP:FAST:DATA?"), "N/A")
            self.assertEqual(q(":SYST:ERR?"), "0, No error")
            self.assertEqual(q(":PATT:MODE PRED;:PATT:MODE?"), "PRED")
            self.assertEqual(q(":PATT:PRED:LEV 4;:PATT:PRED:LEV?"), "4")

    def test_an_empty_table_conflicts(self):
        with arbproc.VisaInstrument() as i:
            self.assertEqual(i.query(":PATT:COMP:TRAN:TYPE FAST;:PATT:COMP:FAST:DEL 0;:FUNC:MODE PATT;:SYST:ERR?"),
                             "-873, pattern/pulse settings conflict")

    def test_a_list_too_long_for_its_clock_conflicts_and_arbmain_runs_on(self):
        with arbproc.VisaInstrument() as i:
            self.assertEqual(i.query(":PATT:MODE PRED;:PATT:PRED:BAUD 17.1363345;:PATT:PRED:LENG 49152;"
                                     ":FUNC:MODE PATT;:SYST:ERR?"), "-873, pattern/pulse settings conflict")
            self.assertTrue(i.query("*IDN?").startswith("Kavor Electronics,RV5730D,"))
            self.assertEqual(i.query(":FUNC:MODE?"), "PATT")


class PatternMemoryTest(unittest.TestCase):
    def test_step_pattern_of_two_items(self):
        with Traced(self) as t:
            self.assertEqual(t.query(":PATT:COMP:TRAN:TYPE FAST;:PATT:COMP:FAST:DEF 1,1.0,10e-6;"
                                     ":PATT:COMP:FAST:DEF 2,-1.0,5e-6;:FUNC:MODE PATT;:SYST:ERR?"), "0, No error")
            records, memory = t.read()
        segments = [(s, e) for k, s, e, _, _ in records if k == "segment" and s >= FIRST_UNIT]
        self.assertEqual([16 * (e - s + 1) for s, e in segments], [240, 192, 192, 192])
        self.assertEqual(segments[0][0], FIRST_UNIT)
        stream, lines = played(records, memory)
        self.assertEqual([r for _, _, r in lines], [1, 2, 1, 2])
        self.assertEqual([(s, e) for s, e, _ in lines], segments)
        expected = np.concatenate([np.full(800, 4095), np.full(400, 0)])
        np.testing.assert_array_equal(stream, expected)

    def test_the_same_items_as_a_table_block(self):
        rows = struct.pack("<fd", 1.0, 10e-6) + struct.pack("<fd", -1.0, 5e-6)
        self.assertEqual(len(rows), 24)
        results = []
        for block in (False, True):
            with Traced(self) as t:
                t.inst.write(":PATT:COMP:TRAN:TYPE FAST")
                if block:
                    t.inst.write_binary_values(":PATT:COMP:FAST:DATA ", list(rows), datatype="B")
                else:
                    t.inst.write(":PATT:COMP:FAST:DEF 1,1.0,10e-6;:PATT:COMP:FAST:DEF 2,-1.0,5e-6")
                self.assertEqual(t.query(":FUNC:MODE PATT;:SYST:ERR?"), "0, No error")
                results.append(t.read())
        (records_def, memory_def), (records_blk, memory_blk) = results
        self.assertEqual(records_blk, records_def)
        self.assertEqual(memory_blk, memory_def)
        stream, _ = played(records_blk, memory_blk)
        np.testing.assert_array_equal(stream, np.concatenate([np.full(800, 4095), np.full(400, 0)]))

    def test_user_symbol_list(self):
        with Traced(self) as t:
            t.inst.write(":PATT:MODE PRED;:PATT:PRED:TYPE USER;:PATT:PRED:LEV 4")
            t.inst.write_binary_values(":PATT:PRED:DATA ", list(b"0123"), datatype="B")
            self.assertEqual(t.query(":FUNC:MODE PATT;:SYST:ERR?"), "0, No error")
            records, memory = t.read()
        lines = pattern_lines(records)
        played_codes = [int(segment_codes(memory, s, e)[0]) for s, e, _ in lines]
        self.assertEqual(played_codes, [0, 1365, 2730, 4095])
        for s, e, _ in lines:
            codes = segment_codes(memory, s, e)
            self.assertTrue((codes == codes[0]).all())

    def test_prbs7_period(self):
        with Traced(self) as t:
            self.assertEqual(t.query(":FUNC:MODE PATT;:PATT:MODE PRED;:PATT:PRED:BAUD 1e5;:PATT:PRED:LENG 127;"
                                     ":SYST:ERR?"), "0, No error")
            records, memory = t.read()
        segments = [(s, e) for k, s, e, _, _ in records if k == "segment" and s >= FIRST_UNIT]
        self.assertEqual([16 * (e - s + 1) for s, e in segments], [192] * 6)
        codes = [segment_codes(memory, s, e) for s, e in segments]
        for c, want in zip(codes, (0, 4095, 2047, 2047, 2047, 2047)):
            np.testing.assert_array_equal(c, np.full(192, want))
        lines = pattern_lines(records)
        self.assertEqual(len(lines), 127)
        self.assertTrue(all(r == 5 for _, _, r in lines))
        by_segment = {segments[0]: 0, segments[1]: 1}
        symbols = np.array([by_segment[(s, e)] for s, e, _ in lines])
        # PRBS7: s(j) = s(j - 7) XOR s(j - 1), cyclically, and not constant.
        self.assertTrue(np.array_equal(symbols, np.roll(symbols, 7) ^ np.roll(symbols, 1)))
        self.assertGreater(symbols.sum(), 0)
        self.assertLess(symbols.sum(), len(symbols))


if __name__ == "__main__":
    arbproc.main()
